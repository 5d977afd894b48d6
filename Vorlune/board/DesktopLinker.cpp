/*
 * Gives a desktop a partner on another display, either one that is already there or one added for
 * the purpose. Both routes end in link(), which turns linked mode on, finds the desktop again in
 * the catalog and asks the catalog's links to pair the two. When a desktop must be added,
 * linkWithNewDesktop() first notes the keys on the target, then presses the add button, and
 * finishLinkToNewDesktop() carries on once the press has reported back. A failure travels back as
 * a sentence for the caller, while a success is announced by toast.
 */
#include "Vorlune/board/DesktopLinker.h"

#include "Vorlune/state/AppSettings.h"
#include "Vorlune/board/BoardDesktopOperations.h"
#include "Vorlune/state/SystemLog.h"
#include "Vorlune/widgets/Toast.h"
#include "core/catalog/DesktopCatalog.h"

namespace vorlune::app {

DesktopLinker::DesktopLinker(DesktopCatalog &catalog, AppSettings &settings, BoardDesktopOperations *operations)
    : m_catalog(catalog), m_settings(settings), m_operations(operations)
{
}

bool DesktopLinker::ensureLinkedMode(AppSettings &settings)
{
    if (settings.displayLinkMode() == DisplayLinkMode::linked)
        return false;
    settings.setDisplayLinkMode(DisplayLinkMode::linked);
    return true;
}

void DesktopLinker::toast(const QString &text, double seconds) const
{
    Toast::showThrough(showToast, text, seconds);
}

std::expected<void, QString> DesktopLinker::link(const Desktop &desktop, const QString &otherSpaceKey,
                                                 const DisplayId &display)
{
    SystemLog::write(QStringLiteral("Vorlune link: %1 (%2) with %3 on %4")
                         .arg(desktop.displayName(), desktop.spaceKey.left(8), otherSpaceKey.left(8),
                              display.uuid.left(8)));
    // Kept for the toast below, which says that the displays are now linked only when this call
    // changed the mode.
    const bool switched = ensureLinkedMode(m_settings);
    DesktopCatalog &catalog = m_catalog;
    // The caller's Desktop is a copy that may be out of date, so the catalog's present entry with
    // the same space key is what gets linked and named.
    std::optional<Desktop> current;
    for (const Desktop &candidate : catalog.allDesktops()) {
        if (candidate.spaceKey == desktop.spaceKey) {
            current = candidate;
            break;
        }
    }
    if (!current)
        return std::unexpected(goneText);
    if (const auto linked = catalog.links().link(*current, otherSpaceKey, display.uuid); !linked)
        return std::unexpected(linked.error().description());
    const QString name = catalog.spaceNameOf(*current);
    toast(switched ? QStringLiteral("Displays linked. Say “") + name + QStringLiteral("” and both screens go there.")
                   : QStringLiteral("“") + name + QStringLiteral("” is now on both screens."),
          Toast::standardDuration);
    return {};
}

void DesktopLinker::linkWithNewDesktop(const Desktop &desktop, const DisplayId &target,
                                       std::function<void(const std::optional<QString> &error)> done)
{
    DesktopCatalog &catalog = m_catalog;
    std::optional<QString> name;
    // Without a space record the name stays empty, which skips both the search for a namesake here
    // and the rename after an add.
    if (catalog.hasSpaceRecordOf(desktop)) {
        name = catalog.spaceNameOf(desktop);
        if (const auto existing = catalog.links().unlinkedDesktopNamed(*name, target.uuid)) {
            QString displayName = QStringLiteral("the other display");
            for (const DisplayDesktops &section : catalog.displays()) {
                if (section.display.matches(target.uuid)) {
                    displayName = section.name;
                    break;
                }
            }
            SystemLog::write(QStringLiteral("Vorlune link: %1 already has an unlinked %2 (%3); linking that instead of "
                                            "adding one")
                                 .arg(displayName, *name, existing->spaceKey.left(8)));
            // link() has shown its own toast by the time it returns; the one below adds why no new
            // desktop appeared.
            if (const auto linked = link(desktop, existing->spaceKey, target); !linked) {
                done(linked.error());
                return;
            }
            toast(displayName + QStringLiteral(" already had “") + *name
                      + QStringLiteral("”, so the two are linked; no desktop was added."),
                  4.0);
            done(std::nullopt);
            return;
        }
    }
    // Taken before the button is pressed, because findAdded() needs the earlier keys to tell the
    // new desktop from the old ones.
    QSet<QString> keysBefore;
    for (const Desktop &present : catalog.desktopsOnDisplay(target.uuid))
        keysBefore.insert(present.key);
    if (!m_operations) {
        done(boardtext::addButtonMissing());
        return;
    }
    // Expires with the linker, so a late completion neither touches it nor calls `done`. The
    // lambda holds copies of the rest, as the caller's references may have ended by then.
    std::weak_ptr<int> alive = m_alive;
    m_operations->pressAddButton(target, [this, alive, target, keysBefore, name, desktop,
                                          done = std::move(done)](const std::expected<void, QString> &result) {
        if (!alive.expired())
            finishLinkToNewDesktop(result, target, keysBefore, name, desktop, done);
    });
}

void DesktopLinker::finishLinkToNewDesktop(const std::expected<void, QString> &result, const DisplayId &target,
                                           const QSet<QString> &keysBefore, const std::optional<QString> &name,
                                           const Desktop &desktop,
                                           const std::function<void(const std::optional<QString> &)> &done)
{
    if (!result) {
        done(result.error());
        return;
    }
    DesktopCatalog &catalog = m_catalog;
    // Has to come before the search, so that findAdded() looks at the desktops as they are after
    // the press.
    catalog.refresh();
    const std::optional<Desktop> added = BoardDesktopOperations::findAdded(catalog, target, keysBefore);
    if (!added) {
        done(notFoundText);
        return;
    }
    // The result is dropped on purpose: a refused rename does not stop the link.
    if (name)
        (void)catalog.rename(added->key, *name);
    const auto linked = link(desktop, added->spaceKey, target);
    done(linked ? std::nullopt : std::optional<QString>(linked.error()));
}

} // namespace vorlune::app
