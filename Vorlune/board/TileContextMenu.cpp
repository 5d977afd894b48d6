/*
 * Turns the state of one desktop into menu items, each holding a lambda that runs when the item is
 * chosen. populate() reads the desktop, the catalog and the callbacks to decide which items
 * appear, and calls populateLinkMenu() for each other display. Renaming, icons and full size go
 * through the model, dimming and forgetting straight to the catalog, while switching, linking and
 * deleting are handed to the Actions callbacks. The lambdas run after populate() has returned, so
 * they copy the desktop, its key and the callbacks; the model and the catalog are held by
 * reference and must outlive the menu.
 */
#include "Vorlune/board/TileContextMenu.h"

#include "Vorlune/board/BoardPopover.h"
#include "Vorlune/board/DesktopCreator.h"
#include "Vorlune/board/BoardModel.h"
#include "core/catalog/DesktopCatalog.h"

#include <QMenu>

namespace vorlune::app {

namespace {

bool isRegular(const Desktop &desktop)
{
    // Only user desktops take part in links: this test gates the submenus, the candidates and the
    // count against the cap.
    return desktop.space.kind == SpaceKind::user;
}

// The displays other than the Board's own; every display when it has none.
QList<DisplayDesktops> otherDisplays(const DesktopCatalog &catalog, const std::optional<DisplayId> &boardDisplay)
{
    QList<DisplayDesktops> sections;
    for (const DisplayDesktops &section : catalog.displays()) {
        if (!boardDisplay || !section.display.matches(boardDisplay->uuid))
            sections.append(section);
    }
    return sections;
}

} // namespace

QString TileContextMenu::menuText(const QString &text)
{
    // replace() works in place, hence the copy. "R&D" becomes "R&&D", which the menu draws as
    // "R&D" again.
    QString shown = text;
    return shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

bool TileContextMenu::isLinkCandidate(const Desktop &candidate, const QString &key)
{
    // A linked desktop with another key is left out. One with the tile's own key stays in the list
    // even though it is linked, and populateLinkMenu() then greys it out.
    return isRegular(candidate) && (!candidate.isLinked() || candidate.key == key);
}

void TileContextMenu::populate(QMenu &menu, const Desktop &desktop, DesktopCatalog &catalog,
                               BoardModel &model, const Actions &actions)
{
    const QString key = desktop.key;
    if (!desktop.isCurrent)
        menu.addAction(QStringLiteral("Switch to This Desktop"), [actions, desktop] {
            // Calling an empty std::function throws, so a callback left unset makes the item do
            // nothing instead.
            if (actions.onSwitch)
                actions.onSwitch(desktop);
        });
    menu.addAction(QStringLiteral("Show Full Size"), [&model, key] {
        model.setSelectedKey(key);
        model.setExpandedKey(key);
    });
    menu.addAction(desktop.hasName() ? QStringLiteral("Rename…") : QStringLiteral("Name…"),
                   [&model, key] { model.beginRename(key); });
    menu.addAction(QStringLiteral("Icon and Colour…"), [&model, key] { model.setEditingKey(key); });

    // The tile's own display, not the Board's: a Board can show another display's tiles.
    const QList<DisplayDesktops> others = otherDisplays(catalog, desktop.display);
    if (isRegular(desktop) && !others.isEmpty()) {
        menu.addSeparator();
        for (const DisplayDesktops &target : others) {
            // There is at most one partner per display: with one, the submenu's title names it;
            // without one, it offers to make a link.
            const auto partner = catalog.links().linkPartnerOf(desktop, target.display.uuid);
            const QString label = partner ? QStringLiteral("Linked with ") + catalog.spaceNameOf(*partner)
                                                + QStringLiteral(" on ") + target.name
                                          : QStringLiteral("Link with a desktop on ") + target.name;
            QMenu *submenu = menu.addMenu(menuText(label));
            populateLinkMenu(*submenu, target, desktop, partner, catalog, actions);
        }
    }

    if (desktop.record) {
        menu.addSeparator();
        // Read once while the menu is built, so the click does what the label said even if the
        // flag changes while the menu is open.
        const bool dimmed = desktop.record->isDimmed;
        menu.addAction(dimmed ? QStringLiteral("Show in Indicators") : QStringLiteral("Hide from Indicators (Dim)"),
                       [&catalog, key, dimmed] { catalog.setDimmed(!dimmed, key); });
        menu.addAction(QStringLiteral("Remove Name"), [&catalog, key] { catalog.forgetKey(key); });
    }

    // An unset canDelete counts as a no, and the item is then missing rather than disabled.
    if (actions.canDelete && actions.canDelete(desktop)) {
        menu.addSeparator();
        QAction *remove = menu.addAction(QStringLiteral("Delete Desktop…"), [actions, desktop] {
            if (actions.onDeleteDesktop)
                actions.onDeleteDesktop(desktop);
        });
        remove->setProperty("destructive", true);
    }
    setUpBoardMenu(menu);
}

void TileContextMenu::populateLinkMenu(QMenu &menu, const DisplayDesktops &target, const Desktop &desktop,
                                       const std::optional<Desktop> &partner, const DesktopCatalog &catalog,
                                       const Actions &actions)
{
    // Desktops of other kinds do not count towards the cap. At the cap the item that creates a
    // desktop is dropped together with its separator.
    const auto regular = std::count_if(target.desktops.begin(), target.desktops.end(), isRegular);
    if (regular < DesktopCreator::cap) {
        const QString title = catalog.hasSpaceRecordOf(desktop)
                                  ? QStringLiteral("New desktop called \"") + catalog.spaceNameOf(desktop)
                                        + QStringLiteral("\"")
                                  : QStringLiteral("New desktop, linked to this one");
        // `target` refers to a list local to populate(), gone by the time the item is chosen, so
        // the display is copied.
        const DisplayId display = target.display;
        menu.addAction(menuText(title), [actions, desktop, display] {
            if (actions.onLink)
                actions.onLink(desktop, LinkRequest::create(display));
        });
        menu.addSeparator();
    }
    for (const Desktop &candidate : target.desktops) {
        if (!isLinkCandidate(candidate, desktop.key))
            continue;
        const DisplayId display = target.display;
        // The request names the partner by its spaceKey; `key` serves only for the comparison with
        // the tile's desktop.
        const QString spaceKey = candidate.spaceKey;
        QAction *item = menu.addAction(menuText(catalog.spaceNameOf(candidate)), [actions, desktop, display, spaceKey] {
            if (actions.onLink)
                actions.onLink(desktop, LinkRequest::with(display, spaceKey));
        });
        item->setEnabled(candidate.key != desktop.key);
    }
    if (partner) {
        menu.addSeparator();
        const DisplayId display = target.display;
        menu.addAction(QStringLiteral("Unlink"), [actions, desktop, display] {
            if (actions.onLink)
                actions.onLink(desktop, LinkRequest::unlink(display));
        });
    }
}

} // namespace vorlune::app
