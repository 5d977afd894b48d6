/*
 * Keeps displays, their desktops and the windows on them in plain lists, and answers both the
 * WindowServer queries and the DesktopControl requests from that one state. A window's place is
 * just the space ids it holds, which indexOfSpace() turns into positions, so code that removes or
 * renames an id must rewrite the windows as well. Switching desktops, by a test or by request,
 * goes through changeCurrent(). The mutex is recursive because locked methods call one another, as
 * addSpace() does addWindow(); the lookup helpers take no lock and return pointers into the lists,
 * good only until those lists change.
 */
#include "platform/fake/FakeWindowServer.h"

#include "core/common/MapLookup.h"
#include "platform/fake/Locked.h"

#include <algorithm>

namespace vorlune::fake {

int FakeDisplay::indexOfSpace(quint64 id) const
{
    for (qsizetype i = 0; i < spaces.size(); ++i) {
        if (spaces[i].id == id)
            return int(i);
    }
    return -1;
}

// The id fills the last group as 12 hex digits, so id 1000 (0x3E8) ends in 0000000003E8. arg()
// writes lower-case hex, hence toUpper().
QString FakeWindowServer::spaceUuid(quint64 id)
{
    return QStringLiteral("F0000000-0000-4000-8000-%1").arg(id, 12, 16, QLatin1Char('0')).toUpper();
}

std::unique_ptr<FakeWindowServer> FakeWindowServer::withDesktops(int count)
{
    auto server = std::make_unique<FakeWindowServer>();
    // Desktop 1 is current from the start. With a count of 0 no desktop has that id, and
    // currentDesktop() answers none.
    FakeDisplay main{QStringLiteral("Main"), {}, 1, {}, 0};
    for (int i = 1; i <= count; ++i)
        main.spaces.append({quint64(i), spaceUuid(quint64(i)), SpaceKind::user});
    server->displays.append(main);
    server->activeDisplayUuid = QStringLiteral("Main");
    return server;
}

std::unique_ptr<FakeWindowServer> FakeWindowServer::withTwoDisplays(int countA, int countB)
{
    auto server = std::make_unique<FakeWindowServer>();
    FakeDisplay a{displayA, {}, 1, {}, 0};
    for (int i = 1; i <= countA; ++i)
        a.spaces.append({quint64(i), spaceUuid(quint64(i)), SpaceKind::user});
    // B counts from 101 to keep ids unique across displays, which displayOfSpace() needs as it
    // stops at the first match. That holds while countA is at most 100.
    FakeDisplay b{displayB, {}, 101, {}, 0};
    for (int i = 1; i <= countB; ++i)
        b.spaces.append({quint64(100 + i), spaceUuid(quint64(100 + i)), SpaceKind::user});
    server->displays = {a, b};
    server->activeDisplayUuid = displayA;
    return server;
}

// Ignores case, so a UUID written in lower case still finds its display.
FakeDisplay *FakeWindowServer::display(const QString &uuid)
{
    for (FakeDisplay &display : displays) {
        if (display.uuid.compare(uuid, Qt::CaseInsensitive) == 0)
            return &display;
    }
    return nullptr;
}

FakeDisplay *FakeWindowServer::displayOfSpace(quint64 space)
{
    for (FakeDisplay &display : displays) {
        if (display.indexOfSpace(space) >= 0)
            return &display;
    }
    return nullptr;
}

// Null when the index is out of range, which the DesktopControl methods report as no answer, an
// empty list or a refusal.
FakeDisplay *FakeWindowServer::controlled()
{
    if (controlledDisplay < 0 || controlledDisplay >= displays.size())
        return nullptr;
    return &displays[controlledDisplay];
}

FakeWindow *FakeWindowServer::window(quint32 number)
{
    for (FakeWindow &window : windows) {
        if (window.number == number)
            return &window;
    }
    return nullptr;
}

// Picks an id above both the counter and every id in use, as tests may fill `displays` by hand.
// With ids 1 to 3 the first result is 1000; with a desktop 2000 present it is 2001. The counter
// moves past the result, so a removed desktop's id is not handed out again.
quint64 FakeWindowServer::newSpaceId()
{
    quint64 highest = m_nextSpaceId;
    for (const FakeDisplay &display : displays) {
        for (const FakeSpace &space : display.spaces)
            highest = std::max(highest, space.id + 1);
    }
    m_nextSpaceId = highest + 1;
    return highest;
}

// Returns the new id, or 0 when the display is unknown.
quint64 FakeWindowServer::addSpace(const QString &displayUuid, SpaceKind kind, std::optional<qint64> ownerPid)
{
    std::lock_guard guard(m_mutex);
    FakeDisplay *target = display(displayUuid);
    if (!target)
        return 0;
    const quint64 id = newSpaceId();
    target->spaces.append({id, spaceUuid(id), kind});
    if (ownerPid) {
        FakeWindow owned;
        owned.pid = *ownerPid;
        // The name is copied now, so the app must be in `apps` beforehand; otherwise it stays null
        // and the window is listed without an owner name.
        owned.ownerName = apps.contains(*ownerPid) ? apps[*ownerPid].name.value_or(QString()) : QString();
        owned.bounds = QRectF(0, 0, 1440, 900);
        owned.spaces = {id};
        addWindow(owned);
    }
    return id;
}

quint32 FakeWindowServer::addWindow(FakeWindow added)
{
    std::lock_guard guard(m_mutex);
    if (added.number == 0)
        added.number = m_nextWindow++;
    // The list runs front to back, so the newest window goes first. A number given by the caller
    // is not checked for duplicates; window() would then find the frontmost one.
    windows.prepend(added);
    return added.number;
}

// The callback runs with the mutex held: it may call the server again on this thread, while other
// threads wait until it returns.
void FakeWindowServer::changeCurrent(FakeDisplay &target, quint64 space)
{
    // Choosing the desktop already shown starts no animation and calls nobody, yet the callers
    // still report success.
    if (target.current == space)
        return;
    target.current = space;
    target.animatingPolls = animationPollsPerSwitch;
    if (onCurrentChanged)
        onCurrentChanged();
}

bool FakeWindowServer::setCurrentSpace(const QString &displayUuid, quint64 space)
{
    std::lock_guard guard(m_mutex);
    FakeDisplay *target = display(displayUuid);
    if (!target || target->indexOfSpace(space) < 0)
        return false;
    changeCurrent(*target, space);
    return true;
}

bool FakeWindowServer::setCurrentIndex(const QString &displayUuid, int index)
{
    std::lock_guard guard(m_mutex);
    FakeDisplay *target = display(displayUuid);
    if (!target || index < 0 || index >= target->spaces.size())
        return false;
    changeCurrent(*target, target->spaces[index].id);
    return true;
}

bool FakeWindowServer::hasCall(WindowServerCall call)
{
    std::lock_guard guard(m_mutex);
    return !missing.contains(call);
}

std::optional<QVariant> FakeWindowServer::desktopsByDisplay()
{
    std::lock_guard guard(m_mutex);
    // Counted before the failure check, so failed reads show up in the count too.
    ++snapshotReads;
    switch (failure) {
    case Failure::nothingAnswered:
        return std::nullopt;
    case Failure::notAList:
        return QVariant(QStringLiteral("not a list"));
    // A display entry with neither an identifier nor a current space.
    case Failure::malformedDisplay:
        return QVariant(QVariantList{QVariantMap{{"Spaces", QVariantList{}}}});
    case Failure::none:
        break;
    }
    QVariantList list;
    for (const FakeDisplay &display : displays) {
        QVariantList spaces;
        for (const FakeSpace &space : display.spaces) {
            spaces.append(QVariantMap{{"id64", space.id},
                                      {"ManagedSpaceID", space.id},
                                      {"uuid", space.uuid},
                                      {"type", int(space.kind)}});
        }
        list.append(QVariantMap{{"Display Identifier", display.uuid},
                                {"Current Space", QVariantMap{{"id64", display.current}}},
                                {"Spaces", spaces}});
    }
    return QVariant(list);
}

quint64 FakeWindowServer::currentSpaceOnDisplay(const QString &displayUuid)
{
    std::lock_guard guard(m_mutex);
    const FakeDisplay *target = display(displayUuid);
    return target ? target->current : 0;
}

// Each true answer uses up one poll: with animationPollsPerSwitch at 2, a switch is followed by
// true, true, then false. Asking therefore changes the state.
bool FakeWindowServer::isDisplayAnimating(const QString &displayUuid)
{
    std::lock_guard guard(m_mutex);
    FakeDisplay *target = display(displayUuid);
    if (!target || target->animatingPolls <= 0)
        return false;
    --target->animatingPolls;
    return true;
}

std::optional<QString> FakeWindowServer::activeDisplayIdentifier()
{
    return lockedCopy(m_mutex, activeDisplayUuid);
}

// Answers -1 for a space that is on no display.
qint32 FakeWindowServer::spaceType(quint64 space)
{
    std::lock_guard guard(m_mutex);
    const FakeDisplay *owner = displayOfSpace(space);
    if (!owner)
        return -1;
    return qint32(owner->spaces[owner->indexOfSpace(space)].kind);
}

// One merged list for all the windows asked about, without duplicates: windows on {1, 2} and {2,
// 3} give 1, 2, 3. To learn where a single window is, ask for it alone. Unknown numbers are
// skipped and the mask has no effect.
std::optional<QVariantList> FakeWindowServer::spacesForWindows(quint32, const QList<quint32> &numbers)
{
    std::lock_guard guard(m_mutex);
    ++spaceQueries;
    QVariantList result;
    for (const quint32 number : numbers) {
        const FakeWindow *found = window(number);
        if (!found)
            continue;
        for (const quint64 space : found->spaces) {
            if (!result.contains(QVariant(space)))
                result.append(QVariant(space));
        }
    }
    return result;
}

void FakeWindowServer::addWindowsToSpaces(const QList<quint32> &numbers, const QList<quint64> &spaces)
{
    std::lock_guard guard(m_mutex);
    for (const quint32 number : numbers) {
        if (FakeWindow *found = window(number)) {
            for (const quint64 space : spaces) {
                if (!found->spaces.contains(space))
                    found->spaces.append(space);
            }
        }
    }
}

// A window may lose its last space this way; it stays in `windows` but is on no desktop.
void FakeWindowServer::removeWindowsFromSpaces(const QList<quint32> &numbers, const QList<quint64> &spaces)
{
    std::lock_guard guard(m_mutex);
    for (const quint32 number : numbers) {
        if (FakeWindow *found = window(number))
            found->spaces.removeIf([&](quint64 space) { return spaces.contains(space); });
    }
}

namespace {

// Null and empty strings differ here: a null title means the window reports none, while an empty
// one is passed on as an empty title.
WindowInfo infoOf(const FakeWindow &window)
{
    return WindowInfo{window.number, window.layer, window.pid,
                      window.ownerName.isNull() ? std::nullopt : std::optional<QString>(window.ownerName),
                      window.title.isNull() ? std::nullopt : std::optional<QString>(window.title), window.bounds,
                      window.alpha};
}

} // namespace

// Only `nothingAnswered` makes this fail; the other failures shape just the desktopsByDisplay()
// answer. Each option applies its own filter alone, so onScreenOnly still lists desktop elements
// and excludeDesktopElements still lists off-screen windows.
std::optional<QList<WindowInfo>> FakeWindowServer::windowList(WindowListOption option)
{
    std::lock_guard guard(m_mutex);
    ++windowListReads;
    if (failure == Failure::nothingAnswered)
        return std::nullopt;
    QList<WindowInfo> list;
    for (const FakeWindow &window : windows) {
        if (option == WindowListOption::onScreenOnly && !window.onScreen)
            continue;
        if (option == WindowListOption::excludeDesktopElements && window.desktopElement)
            continue;
        list.append(infoOf(window));
    }
    return list;
}

std::optional<WindowInfo> FakeWindowServer::focusedWindow()
{
    std::lock_guard guard(m_mutex);
    ++focusReads;
    if (failure == Failure::nothingAnswered || !focused)
        return std::nullopt;
    for (const FakeWindow &window : windows) {
        // A focused window that is off screen counts as no focus, as does a number that matches no
        // window.
        if (window.number == *focused)
            return window.onScreen ? std::optional<WindowInfo>(infoOf(window)) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<RunningAppInfo> FakeWindowServer::runningApplication(qint64 pid)
{
    std::lock_guard guard(m_mutex);
    return valueFor(apps, pid);
}

std::optional<int> FakeWindowServer::desktopCount()
{
    std::lock_guard guard(m_mutex);
    const FakeDisplay *target = controlled();
    return target ? std::optional<int>(int(target->spaces.size())) : std::nullopt;
}

std::optional<int> FakeWindowServer::currentDesktop()
{
    std::lock_guard guard(m_mutex);
    const FakeDisplay *target = controlled();
    if (!target)
        return std::nullopt;
    const int index = target->indexOfSpace(target->current);
    return index < 0 ? std::nullopt : std::optional<int>(index);
}

// Refusing counts below 1 keeps at least one desktop, which the shrinking loop relies on when it
// reads the last one.
bool FakeWindowServer::requestDesktopCount(int count)
{
    std::lock_guard guard(m_mutex);
    FakeDisplay *target = controlled();
    if (controlFails || !target || count < 1)
        return false;
    while (target->spaces.size() < count) {
        const quint64 id = newSpaceId();
        target->spaces.append({id, spaceUuid(id), SpaceKind::user});
    }
    // Desktops go one at a time, so windows and the current desktop move step by step. Going from
    // 4 to 2 while on the fourth switches to the third and then the second, calling
    // `onCurrentChanged` twice.
    while (target->spaces.size() > count) {
        const quint64 removed = target->spaces.takeLast().id;
        const quint64 last = target->spaces.last().id;
        // As EWMH window managers do: windows of a removed last desktop move to the new last one.
        for (FakeWindow &window : windows) {
            if (window.spaces.removeAll(removed) > 0 && !window.spaces.contains(last))
                window.spaces.append(last);
        }
        if (target->current == removed)
            changeCurrent(*target, last);
    }
    return true;
}

bool FakeWindowServer::requestCurrentDesktop(int index)
{
    std::lock_guard guard(m_mutex);
    FakeDisplay *target = controlled();
    if (controlFails || !target || index < 0 || index >= target->spaces.size())
        return false;
    changeCurrent(*target, target->spaces[index].id);
    return true;
}

QStringList FakeWindowServer::desktopNames()
{
    std::lock_guard guard(m_mutex);
    const FakeDisplay *target = controlled();
    if (!target)
        return {};
    // Names belong to positions and are not trimmed when desktops go. Three names over two
    // desktops read as the first two, and the third shows again once a desktop is added.
    QStringList names = target->names.mid(0, target->spaces.size());
    while (names.size() < target->spaces.size())
        names.append(QString());
    return names;
}

bool FakeWindowServer::setDesktopNames(const QStringList &names)
{
    std::lock_guard guard(m_mutex);
    FakeDisplay *target = controlled();
    if (controlFails || !target)
        return false;
    target->names = names;
    return true;
}

QList<WindowPlacement> FakeWindowServer::windowPlacements()
{
    std::lock_guard guard(m_mutex);
    QList<WindowPlacement> result;
    const FakeDisplay *target = controlled();
    if (!target)
        return result;
    // Walks the list backwards, so placements come out from back to front.
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        if (it->layer != 0 || it->desktopElement)
            continue;
        QList<int> indexes;
        for (const quint64 space : it->spaces) {
            const int index = target->indexOfSpace(space);
            if (index >= 0)
                indexes.append(index);
        }
        if (indexes.isEmpty())
            continue;
        // No index means the window is on all desktops. With a single desktop that cannot be told
        // from being on it, so index 0 is given instead.
        const bool everywhere = indexes.size() == target->spaces.size() && indexes.size() > 1;
        result.append({it->number, everywhere ? std::nullopt : std::optional<int>(indexes.front())});
    }
    return result;
}

bool FakeWindowServer::moveWindowToDesktop(quint32 number, std::optional<int> desktop)
{
    std::lock_guard guard(m_mutex);
    FakeDisplay *target = controlled();
    FakeWindow *found = window(number);
    if (controlFails || !target || !found || (desktop && (*desktop < 0 || *desktop >= target->spaces.size())))
        return false;
    // Only the controlled display's spaces are dropped; a place on another display is kept.
    found->spaces.removeIf([&](quint64 space) { return target->indexOfSpace(space) >= 0; });
    if (desktop) {
        found->spaces.append(target->spaces[*desktop].id);
    } else {
        for (const FakeSpace &space : target->spaces)
            found->spaces.append(space.id);
    }
    return true;
}

bool FakeWindowServer::permuteDesktopIdentities(const QList<int> &order)
{
    std::lock_guard guard(m_mutex);
    FakeDisplay *target = controlled();
    if (controlFails || !target)
        return false;
    // The whole order is checked before anything changes, so a refused one leaves no trace. It may
    // be shorter than the desktop count.
    QSet<int> seen;
    for (const int index : order) {
        if (index < 0 || index >= target->spaces.size() || seen.contains(index))
            return false;
        seen.insert(index);
    }
    identityPermutations.append(order);
    // Identities move, positions stay: windows keep their desktop index, so re-key
    // them from the old identity at their index to the new one. Positions past the
    // order get fresh identities, as the live layer gives a desktop it cannot name.
    const QList<FakeSpace> before = target->spaces;
    // With ids 1, 2, 3 and order {2, 0}, the positions become 3, 1 and a fresh 1000, and the map
    // reads 1→3, 2→1, 3→1000. A window on 2 gets 1, still the second position.
    QHash<quint64, quint64> newIdOfOld;
    for (qsizetype i = 0; i < before.size(); ++i) {
        const quint64 id = i < order.size() ? before[order[i]].id : newSpaceId();
        newIdOfOld[before[i].id] = id;
        target->spaces[i].id = id;
        target->spaces[i].uuid = i < order.size() ? before[order[i]].uuid : spaceUuid(id);
    }
    for (FakeWindow &window : windows) {
        // Each entry is looked up once, after the map is complete; replacing ids during the loop
        // above could translate one twice, 1→3→1000.
        for (quint64 &space : window.spaces) {
            if (newIdOfOld.contains(space))
                space = newIdOfOld[space];
        }
    }
    // Set directly rather than through changeCurrent(): the position shown is the same, so there
    // is no animation and no callback.
    target->current = newIdOfOld.value(target->current, target->current);
    return true;
}

} // namespace vorlune::fake
