#pragma once

#include "core/tracking/IdleSource.h"

#include <QByteArray>
#include <memory>

typedef struct _XDisplay Display;

namespace vorlune::x11 {

// Seconds since the last input of the X session, as the MIT screen-saver extension counts
// them: any key, button or pointer motion resets it.
class ScreenSaverIdleSource : public IdleSource {
public:
    // A connection of its own to the display (DISPLAY when none is named); nothing when the
    // display cannot be opened or lacks the extension.
    static std::unique_ptr<ScreenSaverIdleSource> open(const QByteArray &displayName = {});
    ~ScreenSaverIdleSource() override;
    ScreenSaverIdleSource(const ScreenSaverIdleSource &) = delete;
    ScreenSaverIdleSource &operator=(const ScreenSaverIdleSource &) = delete;

    // NaN when the server does not answer.
    double secondsSinceInput() override;

private:
    explicit ScreenSaverIdleSource(Display *display);

    Display *m_display;
};

} // namespace vorlune::x11
