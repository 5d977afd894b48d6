/*
 * Runs the Board's desktop jobs, which add, delete and reorder desktops through overview drivers,
 * and reports how each ended by toast, alert or log. The flags `adding`, `deleting` and
 * `reordering` let one job run at a time: busyReason() reads them before an add or a reorder,
 * while a deletion expects its caller to have checked and raised `deleting` already. The work is
 * asynchronous, so a QPointer to the operations is tested after each wait before members are used.
 * When a job ends, the catalog is refreshed before results are looked up, and stored data is
 * forgotten just for desktops reported as removed.
 */
#include "Vorlune/board/BoardDesktopOperations.h"

#include "Vorlune/board/DesktopCreator.h"

#include "Vorlune/state/AppSettings.h"
#include "Vorlune/input/GlobalShortcuts.h"
#include "Vorlune/state/ShortcutNames.h"
#include "Vorlune/state/SystemLog.h"
#include "Vorlune/widgets/Toast.h"
#include "core/automations/AutomationStore.h"
#include "core/catalog/DesktopCatalog.h"
#include "core/spaces/LiveSpaceProvider.h"
#include "core/spaces/ServerWindowSource.h"
#include "core/spaces/WindowIndex.h"
#include "core/switching/DesktopRemover.h"
#include "core/switching/SpaceReorderer.h"
#include "core/switching/OverviewPreflight.h"
#include "core/switching/OverviewTiming.h"
#include "core/switching/VirtualOverview.h"
#include "core/tracking/NotesStore.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace vorlune::app {

namespace boardtext {
QString couldNotAdd() { return QStringLiteral("Could not add a desktop"); }
QString addDidNothing() { return QStringLiteral("The window manager did not add a desktop."); }
QString addNeedsAccessibility()
{
    return QStringLiteral("Adding a desktop needs the XTest and XInput2 extensions of the X server.");
}
QString addButtonMissing()
{
    return QStringLiteral("The desktop overview did not offer an Add Desktop button. Add one from the desktop "
                          "overview, then reopen the Board.");
}
QString atCap(int count)
{
    return QStringLiteral("This display already has ") + QString::number(count)
        + QStringLiteral(" desktops, the most the window manager keeps.");
}
QString stillAdding() { return QStringLiteral("A desktop is still being added. Try again when it is done."); }
QString stillDeleting() { return QStringLiteral("A desktop deletion is still running. Try again when it is done."); }
QString stillReordering() { return QStringLiteral("Desktops are still being reordered. Try again when it is done."); }
QString removingOne(const QString &name) { return QStringLiteral("Deleting “") + name + QStringLiteral("”…"); }
QString removingEmpty() { return QStringLiteral("Deleting the empty desktops…"); }
QString couldNotDelete() { return QStringLiteral("Could not delete the desktop"); }
QString deleted(const QString &name) { return QStringLiteral("“") + name + QStringLiteral("” was deleted."); }
QString linkedPartner(const QString &partnerName)
{
    // The trailing space lets another sentence follow directly; a caller that puts the note last
    // has to trim it.
    return QStringLiteral("The desktop linked to it on the other display goes back to its own name, “") + partnerName
        + QStringLiteral("”. ");
}
QString noneDeleted() { return QStringLiteral("No desktop was deleted"); }
QString someDeleted(qsizetype removed, qsizetype total)
{
    // With two of five removed this reads "2 of 5 desktops deleted"; the total counts the desktops
    // asked for, including those never reached.
    return QString::number(removed) + QStringLiteral(" of ") + QString::number(total) + QStringLiteral(" desktops deleted");
}
QString emptyDeleted(qsizetype removed)
{
    if (removed == 1)
        return QStringLiteral("1 empty desktop was deleted.");
    return QString::number(removed) + QStringLiteral(" empty desktops were deleted.");
}
QString keptWithWindows(const QStringList &names)
{
    // Needs at least one name, since takeLast() on an empty list is not allowed; callers check
    // first. Three names A, B and C come out as “A”, “B” and “C” were kept, with the last one
    // joined by "and".
    QStringList quoted;
    for (const QString &name : names)
        quoted.append(QStringLiteral("“") + name + QStringLiteral("”"));
    if (quoted.size() == 1)
        return quoted.first() + QStringLiteral(" was kept: it has a window now.");
    const QString last = quoted.takeLast();
    return quoted.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last
        + QStringLiteral(" were kept: they have windows now.");
}
} // namespace boardtext

BoardDesktopOperations::Deletion BoardDesktopOperations::Deletion::of(const Desktop &desktop,
                                                                      const DesktopCatalog &catalog, QScreen *screen)
{
    Deletion deletion;
    deletion.name = desktop.displayName();
    deletion.desktop = desktop;
    deletion.display = desktop.display;
    deletion.spaceKey = desktop.spaceKey;
    // Counted when the deletion is asked for, so a desktop of user kind is itself included; the
    // number serves the log line written after a removal.
    for (const Desktop &other : catalog.desktopsOnDisplay(desktop.display.uuid)) {
        if (other.space.kind == SpaceKind::user)
            ++deletion.userDesktops;
    }
    // A linked desktop has data under two keys, its own space key and the key shared with its
    // partner, and both are to be forgotten. An unlinked one has just the space key here.
    deletion.keysToForget = {desktop.spaceKey};
    if (desktop.isLinked()) {
        deletion.linkKey = desktop.key;
        deletion.keysToForget.append(desktop.key);
    }
    deletion.screen = screen;
    return deletion;
}

QList<BoardDesktopOperations::EmptyGroup> BoardDesktopOperations::EmptyGroup::byDisplay(const QList<Desktop> &desktops)
{
    // Groups come in the order their displays first appear, and desktops keep their order within a
    // group: desktops 1, 2 and 3 on displays A, B and A give A with 1 and 3, then B with 2. Each
    // group can then be handed to the remover with its one display.
    QList<EmptyGroup> groups;
    for (const Desktop &desktop : desktops) {
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const EmptyGroup &g) { return g.display.matches(desktop.display.uuid); });
        if (group == groups.end())
            groups.append(EmptyGroup{desktop.display, {desktop}});
        else
            group->desktops.append(desktop);
    }
    return groups;
}

BoardDesktopOperations::BoardDesktopOperations(Services services, DriverFactory makeDriver, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_makeDriver(std::move(makeDriver))
    , m_windows(std::make_unique<ServerWindowSource>(m_services.ewmh))
{
}

BoardDesktopOperations::~BoardDesktopOperations() = default;

// Gives the text to show the user, or nothing when a new job may start. It only reads the flags;
// whoever starts the job raises its own flag.
std::optional<QString> BoardDesktopOperations::busyReason() const
{
    if (adding)
        return boardtext::stillAdding();
    if (deleting)
        return boardtext::stillDeleting();
    if (reordering)
        return boardtext::stillReordering();
    return std::nullopt;
}

int BoardDesktopOperations::userDesktopCount(const DesktopCatalog &catalog, const DisplayId &display)
{
    int count = 0;
    for (const Desktop &desktop : catalog.desktopsOnDisplay(display.uuid)) {
        if (desktop.space.kind == SpaceKind::user)
            ++count;
    }
    return count;
}

std::optional<Desktop> BoardDesktopOperations::findAdded(const DesktopCatalog &catalog, const DisplayId &display,
                                                         const QSet<QString> &keysBefore)
{
    // Recognises the new desktop by a key that was not there before, so `keysBefore` must be
    // collected before the button is pressed and the catalog refreshed afterwards. With keys a and
    // b before and a, b and c now, c is returned. If several are new, the first in catalog order
    // wins.
    for (const Desktop &desktop : catalog.desktopsOnDisplay(display.uuid)) {
        if (desktop.space.kind == SpaceKind::user && !keysBefore.contains(desktop.key))
            return desktop;
    }
    return std::nullopt;
}

// ---- adding ----

void BoardDesktopOperations::addDesktop(const DisplayId &display, QScreen *screen, const QSet<QString> &keysBefore,
                                        const QString &name)
{
    // The press ends later, perhaps after this object is gone, so the callback holds a guarded
    // pointer and its own copies of the arguments.
    QPointer<BoardDesktopOperations> self(this);
    pressAddButton(display, [self, display, screen, keysBefore, name](const std::expected<void, QString> &result) {
        if (self)
            self->finishNewDesktop(result, display, screen, keysBefore, name);
    });
}

void BoardDesktopOperations::pressAddButton(const DisplayId &display,
                                            std::function<void(const std::expected<void, QString> &)> done)
{
    // Answers `done` at once, before returning, and leaves the flags alone because they belong to
    // the job that is running. For addDesktop() this ends as the "Could not add a desktop" alert
    // with the busy reason under it.
    if (const auto reason = busyReason()) {
        done(std::unexpected(*reason));
        return;
    }
    // No other job starts from the press until the settle pause has ended.
    adding = true;
    QPointer<BoardDesktopOperations> self(this);
    DesktopCreator::addDesktop(m_makeDriver(), userDesktopCount(m_services.catalog, display), display,
                               [self, done = std::move(done)](const DesktopCreator::Result &result) {
                                   if (!self)
                                       return;
                                   // Lowered before `done` runs, so that the callback may start
                                   // another job without being refused by this one. If the
                                   // operations are gone, `done` is not called at all.
                                   self->adding = false;
                                   if (result)
                                       done({});
                                   else
                                       done(std::unexpected(result.error().description()));
                               });
}

void BoardDesktopOperations::finishNewDesktop(const std::expected<void, QString> &result, const DisplayId &display,
                                              QScreen *screen, const QSet<QString> &keysBefore, const QString &name)
{
    if (!result) {
        alert(boardtext::couldNotAdd(), result.error(), screen);
        return;
    }
    DesktopCatalog &catalog = m_services.catalog;
    // The catalog has to take in the new desktop first; otherwise findAdded() would compare the
    // old keys with themselves and find nothing.
    catalog.refresh();
    const std::optional<Desktop> added = findAdded(catalog, display, keysBefore);
    if (!added) {
        // The press was reported as done, yet no new key appeared on this display, so there is
        // nothing to name or switch to.
        toast(boardtext::addDidNothing(), resultSeconds);
        return;
    }
    // A refused name leaves the desktop unnamed; the switch still happens.
    if (!name.isEmpty())
        (void)catalog.rename(added->key, name);
    QPointer<BoardDesktopOperations> self(this);
    m_services.switchTo(added->key, [self](SwitchOutcome outcome) {
        // A successful switch speaks for itself; only a failed one gets a toast.
        if (self && !outcome)
            self->toast(outcome.error().description(), resultSeconds);
    });
}

// ---- deleting ----

QString BoardDesktopOperations::linkedPartnerNote(const Desktop &partner) const
{
    return boardtext::linkedPartner(m_services.catalog.spaceNameOf(partner));
}

std::optional<QList<quint32>> BoardDesktopOperations::windowsOn(SpaceId space) const
{
    const auto numbers =
        WindowIndex::windowNumbersBySpace(*m_windows, {space}, qint32(QCoreApplication::applicationPid()));
    // Unreadable windows give nullopt, which is kept apart from an empty list: callers must be
    // able to tell "not known" from "no windows". A space without an entry in the result has no
    // windows.
    if (!numbers)
        return std::nullopt;
    const auto found = numbers->find(space);
    return found == numbers->end() ? QList<quint32>{} : found->second;
}

void BoardDesktopOperations::keepDesktopsWithNewWindows(DesktopRemover &remover,
                                                        QHash<quint64, QList<quint32>> agreed) const
{
    QPointer<const BoardDesktopOperations> self(this);
    // The test runs during the removal, after this method has returned, so the lambda owns
    // `agreed`. True means keep the desktop, and in doubt it is kept: when the operations are gone
    // or the windows cannot be read.
    remover.keepsDesktop = [self, agreed = std::move(agreed)](SpaceId space) {
        if (!self)
            return true;
        const auto now = self->windowsOn(space);
        if (!now)
            return true;
        // Only windows that were not there when the user agreed count. With 11 and 12 agreed,
        // finding just 11 lets the deletion go on, while finding 11 and 15 keeps the desktop. A
        // space missing from `agreed` yields an empty list, so a single window is enough to keep
        // it.
        const QList<quint32> known = agreed.value(space.raw);
        return std::any_of(now->cbegin(), now->cend(), [&](quint32 window) { return !known.contains(window); });
    };
}

void BoardDesktopOperations::performDeletion(Deletion deletion)
{
    // The caller has raised `deleting`; the coroutine lowers it itself, which is why the
    // completion handler is empty.
    startAsync(runDeletion(std::move(deletion)), [] {});
}

void BoardDesktopOperations::performEmptyDeletion(QList<EmptyGroup> groups, QScreen *screen)
{
    startAsync(runEmptyDeletion(std::move(groups), screen), [] {});
}

AsyncTask<void> BoardDesktopOperations::runDeletion(Deletion deletion)
{
    // The deletion is taken by value so that it lives in the coroutine's frame across the wait; a
    // reference could dangle by the time the removal ends.
    QPointer<BoardDesktopOperations> self(this);
    // Held until the coroutine ends; a removal that finishes sooner than the delay destroys the
    // timer and the notice never shows.
    const std::unique_ptr<QTimer> notice = noticeIfSlow(boardtext::removingOne(deletion.name));
    DesktopRemover remover(m_makeDriver());
    keepDesktopsWithNewWindows(remover, {{deletion.desktop.space.id.raw, deletion.windowsWhenAsked}});
    const auto outcome =
        co_await remover.removeDesktop(deletion.desktop.space.id, deletion.display, m_services.provider);
    // Must come before any use of a member after the wait: the operations may have been destroyed
    // meanwhile.
    if (!self)
        co_return;
    if (!outcome) {
        if (activateApplication)
            activateApplication();
        // `deleting` stays raised until the alert call returns, so a new request made in between
        // is still refused.
        alert(boardtext::couldNotDelete(), outcome.error().description(), deletion.screen);
        deleting = false;
        co_return;
    }
    m_services.catalog.refresh();
    // A kept desktop and a stopped removal leave names, notes and links untouched; the last branch
    // alone forgets data.
    if (!outcome->keptIds.isEmpty()) {
        SystemLog::write(QStringLiteral("Vorlune delete: “%1” kept: a window came onto it").arg(deletion.name));
        toast(boardtext::keptWithWindows({deletion.name}), stopReasonSeconds);
    } else if (outcome->stoppedBecause) {
        SystemLog::write(QStringLiteral("Vorlune delete: “%1” not removed: %2")
                             .arg(deletion.name, *outcome->stoppedBecause));
        toast(*outcome->stoppedBecause, stopReasonSeconds);
    } else {
        SystemLog::write(QStringLiteral("Vorlune delete: “%1” (%2) removed; display had %3 user desktops")
                             .arg(deletion.name, deletion.spaceKey.left(8))
                             .arg(deletion.userDesktops));
        // Ending the link first lets the partner show its own name again.
        if (deletion.linkKey)
            m_services.catalog.forgetKey(*deletion.linkKey);
        forgetDesktops(deletion.keysToForget);
        toast(boardtext::deleted(deletion.name), resultSeconds);
    }
    deleting = false;
}

AsyncTask<void> BoardDesktopOperations::runEmptyDeletion(QList<EmptyGroup> groups, QScreen *screen)
{
    QPointer<BoardDesktopOperations> self(this);
    const std::unique_ptr<QTimer> notice = noticeIfSlow(boardtext::removingEmpty());
    qsizetype total = 0;
    for (const EmptyGroup &group : groups)
        total += group.desktops.size();

    QList<Desktop> removed;
    QStringList kept;
    std::optional<QString> stopReason;
    for (const EmptyGroup &group : groups) {
        QList<SpaceId> ids;
        for (const Desktop &desktop : group.desktops)
            ids.append(desktop.space.id);
        DesktopRemover remover(m_makeDriver());
        // No agreed windows are passed, so any window found on one of these desktops when its turn
        // comes keeps it.
        keepDesktopsWithNewWindows(remover, {});
        const auto outcome = co_await remover.removeDesktops(ids, group.display, m_services.provider);
        // Gone meanwhile: what it would need for the next display is gone too.
        if (!self)
            co_return;
        // An error carries no lists of removed or kept desktops, so nothing of this group is
        // counted. The remaining displays are not tried, but what earlier groups removed is still
        // cleaned up and reported below.
        if (!outcome) {
            stopReason = outcome.error().description();
            break;
        }
        // Sorted out before the stop reason is looked at, since a removal that stopped part way
        // may already have removed some. A desktop in neither list was not dealt with: it counts
        // in `total` and keeps its data.
        for (const Desktop &desktop : group.desktops) {
            if (outcome->removedIds.contains(desktop.space.id))
                removed.append(desktop);
            else if (outcome->keptIds.contains(desktop.space.id))
                kept.append(desktop.displayName());
        }
        if (outcome->stoppedBecause) {
            stopReason = outcome->stoppedBecause;
            break;
        }
    }
    m_services.catalog.refresh();

    // Covers just the desktops that are really gone, with the shared key added for linked ones, as
    // in a single deletion.
    QStringList keys;
    for (const Desktop &desktop : removed) {
        keys.append(desktop.spaceKey);
        if (desktop.isLinked())
            keys.append(desktop.key);
    }
    forgetDesktops(keys);
    SystemLog::write(QStringLiteral("Vorlune delete empty: %1 of %2 removed%3%4")
                         .arg(removed.size())
                         .arg(total)
                         .arg(kept.isEmpty() ? QString() : QStringLiteral("; kept with windows: ") + kept.join(", "))
                         .arg(stopReason ? QStringLiteral("; stopped: ") + *stopReason : QString()));
    const QString keptText = kept.isEmpty() ? QString() : boardtext::keptWithWindows(kept);
    // A stop needs the user's attention, so it brings an alert, with the kept desktops named after
    // the reason. With five asked for, two removed and one kept before the stop, the title is "2
    // of 5 desktops deleted". Without a stop a toast is enough, shown for stopReasonSeconds when
    // it has to explain a kept desktop.
    if (stopReason) {
        if (activateApplication)
            activateApplication();
        alert(removed.isEmpty() ? boardtext::noneDeleted() : boardtext::someDeleted(removed.size(), total),
              keptText.isEmpty() ? *stopReason : *stopReason + u' ' + keptText, screen);
    } else if (kept.isEmpty()) {
        toast(boardtext::emptyDeleted(removed.size()), resultSeconds);
    } else if (removed.isEmpty()) {
        toast(keptText, stopReasonSeconds);
    } else {
        toast(boardtext::emptyDeleted(removed.size()) + u' ' + keptText, stopReasonSeconds);
    }
    deleting = false;
}

void BoardDesktopOperations::forgetDesktops(const QStringList &keys)
{
    for (const QString &key : keys) {
        // Told first, so an open note of the desktop closes before its files go.
        emit desktopDeleted(key);
        m_services.catalog.forgetDesktop(key);
    }
}

// ---- reordering ----

void BoardDesktopOperations::reorderDisplays(const QList<DisplayId> &displays,
                                             std::function<void(const QString &, double)> toast)
{
    QList<ReorderEntry> entries;
    for (const DisplayId &display : displays) {
        ReorderEntry entry{display, {}};
        // The wanted order is the one the catalog lists now, so a new Board order has to be saved
        // before this is called.
        for (const Desktop &desktop : m_services.catalog.desktopsOnDisplay(display.uuid))
            entry.order.append(desktop.space.id);
        // A display with fewer than two desktops has nothing to reorder. If none is left, the
        // method returns before the busy check, without a notice and without reorderEnded.
        if (entry.order.size() >= 2)
            entries.append(entry);
    }
    if (entries.isEmpty())
        return;
    if (const auto reason = busyReason()) {
        toast(*reason, resultSeconds);
        return;
    }
    // Lowered in the completion handler below, once all displays are done, and followed by
    // reorderEnded so that listeners already find the operations free.
    reordering = true;
    QPointer<BoardDesktopOperations> self(this);
    startAsync(runReorder(std::move(entries), std::move(toast)), [self] {
        if (!self)
            return;
        self->reordering = false;
        emit self->reorderEnded();
    });
}

AsyncTask<void> BoardDesktopOperations::runReorder(QList<ReorderEntry> entries,
                                                   std::function<void(const QString &, double)> toast)
{
    QPointer<BoardDesktopOperations> self(this);
    // Said only when the window manager takes long enough for the user to wonder.
    QTimer notice;
    notice.setSingleShot(true);
    // Uses the copied `toast` and no member, so it still works if the operations go away during
    // the reorder. The timer lives in the coroutine's frame and is stopped when that ends.
    QObject::connect(&notice, &QTimer::timeout, [toast] { toast(QStringLiteral("Reordering the desktops…"), 8.0); });
    notice.start(slowNoticeMs);
    // What outlives the operations, for the rounds that end after them.
    DesktopCatalog &catalog = m_services.catalog;
    LiveSpaceProvider &provider = m_services.provider;
    for (const ReorderEntry &entry : entries) {
        // The factory is a member, so it is called only while the operations exist; a display
        // whose turn comes later gets no driver.
        SpaceReorderer reorderer(self ? m_makeDriver() : nullptr);
        const auto outcome = co_await reorderer.reorderDisplay(entry.display, entry.order, provider);
        // The tiles already show the new order: only a failure is worth a word.
        if (outcome && !outcome->matchesDesired) {
            QString suffix;
            // The display is named only when several were asked for, as with one it is plain which
            // is meant. The name comes from the catalog's sections, with "that display" as the
            // fallback.
            if (entries.size() > 1) {
                QString name = QStringLiteral("that display");
                if (self) {
                    for (const DisplayDesktops &section : catalog.displays()) {
                        if (section.display.matches(entry.display.uuid)) {
                            name = section.name;
                            break;
                        }
                    }
                }
                suffix = QStringLiteral(" on ") + name;
            }
            // The window manager's own reason is preferred and shown as it is; the general
            // sentence with the display's name is used when there is none.
            if (outcome->stoppedBecause)
                toast(*outcome->stoppedBecause, 5.0);
            else
                toast(QStringLiteral("The window manager did not finish reordering the desktops") + suffix
                          + QStringLiteral("."),
                      5.0);
        } else if (!outcome) {
            toast(outcome.error().description(), 6.0);
        }
        if (self) {
            // Refreshed first, because keepWindowManagerOrder() matches the window manager's
            // spaces against the catalog's desktops.
            catalog.refresh();
            if (!outcome || !outcome->matchesDesired)
                keepWindowManagerOrder(entry.display);
        }
    }
    co_return;
}

// A reorder that failed or stopped part way puts the stored order back to the one
// the window manager has, so the tray's numbers keep matching the window manager's.
void BoardDesktopOperations::keepWindowManagerOrder(const DisplayId &display)
{
    const std::optional<QList<SpaceId>> ids = spaceIdsOnDisplay(m_services.provider, display);
    // Without a readable order there is nothing to go by, so the stored one stays.
    if (!ids)
        return;
    const QList<Desktop> desktops = m_services.catalog.desktopsOnDisplay(display.uuid);
    QStringList keys;
    // The outer loop follows the window manager's order, and spaces the catalog does not know are
    // skipped. Spaces 7, 5 and 9, with the catalog knowing 5 as a and 7 as b, give the keys b, a.
    for (const SpaceId &id : *ids) {
        for (const Desktop &desktop : desktops) {
            if (desktop.space.id == id) {
                keys.append(desktop.spaceKey);
                break;
            }
        }
    }
    // When no space matched, saving would replace the stored order with an empty one.
    if (!keys.isEmpty())
        m_services.catalog.saveOrder(keys, display.uuid);
}

std::unique_ptr<QTimer> BoardDesktopOperations::noticeIfSlow(const QString &text)
{
    // The caller owns the timer and cancels the notice by destroying it. With `this` as the
    // connection's context, the notice is also dropped when the operations are destroyed first.
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    connect(timer.get(), &QTimer::timeout, this, [this, text] { toast(text, workingSeconds); });
    timer->start(slowNoticeMs);
    return timer;
}

void BoardDesktopOperations::toast(const QString &text, double seconds) const
{
    Toast::showThrough(showToast, text, seconds);
}

void BoardDesktopOperations::alert(const QString &message, const QString &informativeText, QScreen *screen) const
{
    // Without a handler the message goes to the log alone, and the user sees nothing.
    if (showAlert)
        showAlert(message, informativeText, screen);
    else
        SystemLog::write(QStringLiteral("Vorlune Board: ") + message + QStringLiteral(": ") + informativeText);
}

} // namespace vorlune::app

#include "moc_BoardDesktopOperations.cpp"
