#pragma once

#include "core/spaces/WindowPictureCache.h"

#include <QString>
#include <functional>
#include <optional>

namespace vorlune {

// The live window pictures: a cache kept filled off the main thread, and a way
// to picture the windows shown now.
class WindowPictureSource {
public:
    virtual ~WindowPictureSource() = default;

    virtual const WindowPictureCache &cache() const = 0;
    // Why no pictures can be had here, as a sentence for the user; none while they can.
    virtual std::optional<QString> problem() const = 0;
    // Pictures the windows shown now again without waiting for it; `done` runs
    // afterwards on another thread.
    virtual void captureShown(std::function<void()> done) = 0;
};

} // namespace vorlune
