#pragma once

#include "Vorlune/board/LinkRequest.h"
#include "core/catalog/Desktop.h"
#include "core/catalog/DisplayDesktops.h"

#include <functional>
#include <optional>

class QMenu;

namespace vorlune {
class DesktopCatalog;
}

namespace vorlune::app {

class BoardModel;

// The right-click menu of a Board tile: switch, full size, rename, icon and
// colour, link with a desktop of another display, dim, forget, delete. Built
// afresh from the current state every time it opens.
class TileContextMenu {
public:
    struct Actions {
        std::function<void(const Desktop &)> onSwitch;
        std::function<void(const Desktop &, const LinkRequest &)> onLink;
        std::function<void(const Desktop &)> onDeleteDesktop;
        std::function<bool(const Desktop &)> canDelete;
    };

    // Fills `menu` with the items for `desktop`.
    static void populate(QMenu &menu, const Desktop &desktop, DesktopCatalog &catalog, BoardModel &model,
                         const Actions &actions);
    static void populateLinkMenu(QMenu &menu, const DisplayDesktops &target, const Desktop &desktop,
                                 const std::optional<Desktop> &partner, const DesktopCatalog &catalog,
                                 const Actions &actions);
    static bool isLinkCandidate(const Desktop &candidate, const QString &key);
    // Names and display names as they are: a "&" in them is no shortcut letter.
    static QString menuText(const QString &text);
};

} // namespace vorlune::app
