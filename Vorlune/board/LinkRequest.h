#pragma once

#include "core/spaces/DisplayId.h"

#include <QString>
#include <optional>

namespace vorlune::app {

// What a tile's link menu asks of the desktop linker. The display is always the
// other display, the one whose submenu the user chose.
struct LinkRequest {
    enum class Kind { create, with, unlink };

    Kind kind = Kind::create;
    DisplayId display;
    std::optional<QString> spaceKey; // for `with`: the partner's Space key

    static LinkRequest create(const DisplayId &display) { return {Kind::create, display, std::nullopt}; }
    static LinkRequest with(const DisplayId &display, const QString &spaceKey) { return {Kind::with, display, spaceKey}; }
    static LinkRequest unlink(const DisplayId &display) { return {Kind::unlink, display, std::nullopt}; }

    bool operator==(const LinkRequest &) const = default;
};

} // namespace vorlune::app
