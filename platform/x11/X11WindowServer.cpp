/*
 * Answers questions about desktops and windows from X11 properties, and changes them mostly by
 * messages to the window manager. The calls about spaces go through readDesktopState, which reads
 * the root window, matches a lasting identity to each desktop index, and repairs the lists on the
 * root and the saved file where they differ. Window lists are read by sending the requests for
 * many windows first and collecting the replies afterwards. The identities, the remembered window
 * places and the requested count are shared state under m_identityLock, and the requesting methods
 * update it before they send anything.
 */
#include "platform/x11/X11WindowServer.h"

#include "core/spaces/WindowText.h"
#include "platform/x11/Xcb.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QStandardPaths>
#include <QSysInfo>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace vorlune::x11 {

namespace {

// The order is fixed: the constructor of Atoms picks the interned atoms out by position. A new
// name goes at the end, with a matching index there.
const QList<QByteArray> atomNames = {
    "_NET_SUPPORTED",           "_NET_SUPPORTING_WM_CHECK", "_NET_NUMBER_OF_DESKTOPS",
    "_NET_CURRENT_DESKTOP",     "_NET_DESKTOP_NAMES",       "_NET_CLIENT_LIST_STACKING",
    "_NET_WM_DESKTOP",          "_NET_WM_WINDOW_TYPE",      "_NET_WM_PID",
    "_NET_WM_NAME",             "_NET_WM_WINDOW_OPACITY",   "_NET_FRAME_EXTENTS",
    "_NET_WM_STATE",            "_NET_WM_STATE_STICKY",     "_NET_WM_STATE_HIDDEN",
    "UTF8_STRING",              "WM_STATE",                 "_VORLUNE_DESKTOP_UUIDS",
    "_VORLUNE_DESKTOP_IDS",     "_NET_WM_WINDOW_TYPE_DESKTOP", "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_WINDOW_TYPE_NOTIFICATION",
    "_NET_WM_WINDOW_TYPE_SPLASH", "_NET_ACTIVE_WINDOW",
};

// Whether WM_CLIENT_MACHINE names this computer, by its short or full name.
bool isThisHost(const QString &machine)
{
    // The name is looked up once per run. A window without a machine name counts as local, and the
    // last comparison uses the first label only, so "box.lan" matches a host called "box".
    static const QString host = QSysInfo::machineHostName().toLower();
    const QString named = machine.toLower();
    const auto shortName = [](const QString &name) { return name.section(QLatin1Char('.'), 0, 0); };
    return named.isEmpty() || named == QLatin1String("localhost") || named == host
           || shortName(named) == shortName(host);
}

// Values that EWMH defines for client messages: the action of a _NET_WM_STATE request, and the
// source field that marks a request as coming from a pager.
constexpr quint32 stateRemove = 0;
constexpr quint32 stateAdd = 1;
constexpr quint32 sourcePager = 2;

} // namespace

struct X11WindowServer::Atoms {
    xcb_atom_t supported, supportingWmCheck, numberOfDesktops, currentDesktop, desktopNames, clientListStacking,
        wmDesktop, wmWindowType, wmPid, wmName, wmWindowOpacity, frameExtents, wmState, wmStateSticky,
        wmStateHidden, utf8String, icccmWmState, desktopUuids, desktopIds, typeDesktop, typeDock, typeNormal,
        typeDialog, typeNotification, typeSplash, activeWindow;

    // Reads positions 0 to 25 without a check, so the list must hold an atom, or a zero, for every
    // entry of atomNames.
    explicit Atoms(const QList<xcb_atom_t> &a)
        : supported(a[0]), supportingWmCheck(a[1]), numberOfDesktops(a[2]), currentDesktop(a[3]),
          desktopNames(a[4]), clientListStacking(a[5]), wmDesktop(a[6]), wmWindowType(a[7]), wmPid(a[8]),
          wmName(a[9]), wmWindowOpacity(a[10]), frameExtents(a[11]), wmState(a[12]), wmStateSticky(a[13]),
          wmStateHidden(a[14]), utf8String(a[15]), icccmWmState(a[16]), desktopUuids(a[17]), desktopIds(a[18]),
          typeDesktop(a[19]), typeDock(a[20]), typeNormal(a[21]), typeDialog(a[22]), typeNotification(a[23]),
          typeSplash(a[24]), activeWindow(a[25])
    {
    }
};

X11WindowServer::X11WindowServer() : X11WindowServer(Options{}) {}

// Connects, finds the root window of the chosen screen, interns the atoms and loads the saved
// identities. If the connection fails it stops early: the atoms stay unset and no file is read,
// which is why methods test isConnected before they touch m_atoms.
X11WindowServer::X11WindowServer(Options options) : m_options(std::move(options))
{
    if (m_options.identityFilePath.isEmpty())
        m_options.identityFilePath = defaultIdentityFilePath();
    int screenNumber = 0;
    m_connection = xcb_connect(m_options.displayName.isEmpty() ? nullptr : m_options.displayName.constData(),
                               &screenNumber);
    // xcb_connect hands back an object even on failure, so the error has to be asked for, and the
    // failed object still has to be released with xcb_disconnect.
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // A display name can choose a screen: ":0.1" gives screen number 1, and one step of the
    // iterator reaches its root window.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    m_root = screens.data ? screens.data->root : 0;
    m_atoms = std::make_unique<Atoms>(xcb::internAtoms(m_connection, atomNames));
    LoadedDesktopIdentities loaded =
        DesktopIdentityList::load(m_options.identityFilePath, QDateTime::currentDateTimeUtc());
    m_mirror = std::move(loaded.list);
    m_identityFileProblem = std::move(loaded.problem);
    // When loading does not give leave to write, the file is left alone and identities are kept on
    // the root window only.
    m_mayWriteIdentityFile = loaded.mayWrite;
}

X11WindowServer::~X11WindowServer()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

QString X11WindowServer::defaultIdentityFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Vorlune/")
           + DesktopIdentityList::fileName;
}

// Also turns false when the connection breaks later, for example when the X server ends, since xcb
// keeps the error state from then on.
bool X11WindowServer::isConnected() const
{
    return m_connection && !xcb_connection_has_error(m_connection) && m_root != 0;
}

// Needs an open connection, so callers test for one first.
void X11WindowServer::discardQueuedEvents()
{
    // Errors of requests without replies queue up as events on a connection that
    // never reads events; drop them so they cannot pile up.
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
        std::free(event);
}

// True when a live window manager announces all the atoms in `needed`. The root names a check
// window, that window must name itself, and the list of supported atoms must hold each one asked
// for. An empty `needed` asks only whether a window manager is there.
bool X11WindowServer::hasWindowManager(std::initializer_list<quint32> needed)
{
    if (!isConnected())
        return false;
    const auto checkCookie = xcb::request(m_connection, m_root, m_atoms->supportingWmCheck, XCB_ATOM_WINDOW, 1);
    const auto supportedCookie = xcb::request(m_connection, m_root, m_atoms->supported, XCB_ATOM_ATOM);
    const auto check = xcb::cardinal(xcb::reply(m_connection, checkCookie), XCB_ATOM_WINDOW);
    const auto supported = xcb::cardinals(xcb::reply(m_connection, supportedCookie), XCB_ATOM_ATOM);
    if (!check || !supported)
        return false;
    // A stale check window left by a window manager that is gone no longer points at itself.
    const auto self = xcb::cardinal(
        xcb::reply(m_connection, xcb::request(m_connection, *check, m_atoms->supportingWmCheck, XCB_ATOM_WINDOW, 1)),
        XCB_ATOM_WINDOW);
    // If the check window is gone, `self` is empty and differs from any value, so this also covers
    // a property left over from a destroyed window.
    if (self != *check)
        return false;
    for (const quint32 atom : needed) {
        if (!supported->contains(atom))
            return false;
    }
    return true;
}

// Tells which calls can work at the moment. The first group needs only the X server, while the
// others also need a window manager that supports the properties they read or change, so the
// answer can change while the program runs.
bool X11WindowServer::hasCall(WindowServerCall call)
{
    using C = WindowServerCall;
    switch (call) {
    case C::connectionId:
    case C::activeDisplayIdentifier:
    case C::isDisplayAnimating:
        return isConnected();
    case C::desktopsByDisplay:
    case C::currentSpaceOnDisplay:
    case C::spaceType:
        return hasWindowManager({m_atoms->numberOfDesktops, m_atoms->currentDesktop});
    case C::spacesForWindows:
    case C::addWindowsToSpaces:
    case C::removeWindowsFromSpaces:
        return hasWindowManager({m_atoms->numberOfDesktops, m_atoms->wmDesktop});
    }
    return false;
}

// The root window's id serves as the connection's number: it is not 0 while connected, and 0 means
// that there is no connection.
quint32 X11WindowServer::connectionId()
{
    return isConnected() ? m_root : 0;
}

// The centre of the identity handling. It reads the count, the current desktop and the two
// identity lists, and takes a short way if nothing changed since the last settled reading.
// Otherwise it works out which desktops went or came, reconciles the identities to the count, and
// writes repairs to the root and the file. Even a plain question may therefore write.
std::optional<X11WindowServer::DesktopState> X11WindowServer::readDesktopState()
{
    if (!isConnected())
        return std::nullopt;
    // All four requests go out before the first reply is awaited, so they cost one round trip
    // together.
    const auto countCookie = xcb::request(m_connection, m_root, m_atoms->numberOfDesktops, XCB_ATOM_CARDINAL, 1);
    const auto currentCookie = xcb::request(m_connection, m_root, m_atoms->currentDesktop, XCB_ATOM_CARDINAL, 1);
    const auto uuidsCookie = xcb::request(m_connection, m_root, m_atoms->desktopUuids, m_atoms->utf8String);
    const auto idsCookie = xcb::request(m_connection, m_root, m_atoms->desktopIds, XCB_ATOM_CARDINAL);
    const auto count = xcb::cardinal(xcb::reply(m_connection, countCookie), XCB_ATOM_CARDINAL);
    const auto current = xcb::cardinal(xcb::reply(m_connection, currentCookie), XCB_ATOM_CARDINAL);
    auto uuidsReply = xcb::reply(m_connection, uuidsCookie);
    auto idsReply = xcb::reply(m_connection, idsCookie);
    // Refused before any shared state is touched, so a missing or absurd count leaves the
    // remembered places and identities as they were.
    if (!count || *count == 0 || *count > maximumDesktops)
        return std::nullopt;

    // Held to the end of the method, across the round trips, because the mirror, the places and
    // the change in progress have to be updated together.
    std::lock_guard guard(m_identityLock);
    // True once, when the count asked for by requestDesktopCount shows up. If 5 was asked for and
    // the count still reads 4, the request stays pending; at 5 it is used up, and the windows are
    // not searched for evidence.
    const bool requested = m_requestedCount == int(*count);
    if (requested)
        m_requestedCount.reset();
    // A switch changes only the current desktop: lists the same as at the last
    // reading, which needed no repair, give the same identities.
    if (m_settledLists && m_settledLists->count == *count && m_settledLists->uuids == uuidsReply
        && m_settledLists->ids == idsReply && m_settledLists->mirror == m_mirror) {
        DesktopState state{*count, current, m_settledLists->identities};
        // The places are still kept fresh on this short way, so that a later change of count has a
        // recent state to be compared with.
        keepWindowPlaces(std::nullopt, *count, current);
        discardQueuedEvents();
        return state;
    }
    // From here on the lists are judged anew. The cache is filled again below only if this reading
    // turns out settled.
    m_settledLists.reset();

    const auto uuids = xcb::utf8List(uuidsReply, m_atoms->utf8String);
    const auto ids = xcb::cardinals(idsReply, XCB_ATOM_CARDINAL);
    // The root property holds 32-bit values, while identities carry 64-bit ids.
    QList<quint64> wideIds;
    for (const quint32 id : ids.value_or(QList<quint32>()))
        wideIds.append(id);
    const QList<DesktopIdentity> onRoot = DesktopIdentityList::fromRootLists(uuids.value_or(QStringList()), wideIds);

    // The window manager took desktops out or put some in on its own: the windows
    // tell where, so that each identity stays with its desktop. Some take several
    // out one at a time (fluxbox), moving windows at each step: every step is judged
    // from the desktops and windows as they were before the first, as the steps in
    // between may look like another change.
    if (m_countChange
        && (requested || m_countChange->sinceLastStep.elapsed() >= countChangeSettleMs
            || !m_countChange->goesOnWith(int(*count))))
        m_countChange.reset();
    // The state to compare with: the one from before the first step of a change in progress, or
    // else the last places read. Those serve only if their count equals the number of identities
    // on the root, since otherwise their positions would not belong to the same desktops.
    const WindowPlaces *before = m_countChange ? &m_countChange->places
                                 : m_places && m_places->count == int(onRoot.size()) ? &*m_places
                                                                                     : nullptr;
    // During a change in several steps the root list may already have been rewritten for a step in
    // between, so the identities from before the first step are used.
    const QList<DesktopIdentity> base = m_countChange ? m_countChange->identities : onRoot;
    QList<int> removed;
    QList<int> inserted;
    std::optional<WindowPlaces> placesNow;
    // Only a change that was not asked for here is judged by the windows. For a requested one both
    // lists of positions stay empty.
    if (!requested && before && before->count != int(*count)) {
        // A shrinking count opens a change that can go on. From 5 to 4 it stores the places and
        // identities of all 5; if 3 follows as part of the same change, the two missing desktops
        // are found by comparing 3 with the original 5, not with the 4 in between.
        if (!m_countChange && int(*count) < before->count)
            m_countChange = CountChange{*before, onRoot, before->count, {}};
        // The settling time runs from the last real step, so reading again at the same count does
        // not prolong it.
        if (m_countChange && m_countChange->lastCount != int(*count)) {
            m_countChange->lastCount = int(*count);
            m_countChange->sinceLastStep.start();
        }
        // Read while the count changes again, the windows may sit where a later step
        // put them: the desktops at the end go for now, and the next step's reading
        // judges again.
        placesNow = readWindowPlaces(*count, current);
        if (placesNow) {
            removed = DesktopCountChange::removedPositions(*before, *placesNow);
            inserted = DesktopCountChange::insertedPositions(*before, *placesNow);
        } else {
            // The windows could not be read at a steady count, so the old places are dropped and
            // keepWindowPlaces tries a new reading at the end.
            m_places.reset();
        }
    }
    DesktopState state{*count, current, {}};
    // Fits the identities to the count, with the saved list as a second source and makeUuid for
    // new entries. The positions found above tell which entries to drop and where to put new ones.
    state.identities = DesktopIdentityList::reconciled(base, m_mirror.value_or(DesktopIdentityList{}), int(*count),
                                                       &DesktopIdentityList::makeUuid, removed, inserted);
    // Only a reading that needed no repair and no evidence, with no change in progress, may be
    // cached. Otherwise the short way above would skip the judging of the next step.
    const bool settled = state.identities.desktops == onRoot && !placesNow && !m_countChange;
    if (state.identities.desktops != onRoot) {
        // Repair under a server grab, so two instances cannot hand out different
        // identities for the same desktop: read again, then write.
        xcb_grab_server(m_connection);
        // Another instance may have repaired the lists between the first reading and the grab, so
        // what is on the root now counts.
        const auto again = xcb::utf8List(
            xcb::reply(m_connection, xcb::request(m_connection, m_root, m_atoms->desktopUuids, m_atoms->utf8String)),
            m_atoms->utf8String);
        const auto againIds = xcb::cardinals(
            xcb::reply(m_connection, xcb::request(m_connection, m_root, m_atoms->desktopIds, XCB_ATOM_CARDINAL)),
            XCB_ATOM_CARDINAL);
        QList<quint64> againWide;
        for (const quint32 id : againIds.value_or(QList<quint32>()))
            againWide.append(id);
        // In the middle of a change the stored base still wins over the list just read, which may
        // describe a step in between.
        state.identities = DesktopIdentityList::reconciled(
            m_countChange ? base : DesktopIdentityList::fromRootLists(again.value_or(QStringList()), againWide),
            m_mirror.value_or(DesktopIdentityList{}), int(*count), &DesktopIdentityList::makeUuid, removed, inserted);
        writeIdentities(state.identities);
        // The new lists are written before the grab ends, so the next client to read finds them
        // complete. The flush must follow: while the ungrab waits in the output buffer, other
        // clients stay blocked.
        xcb_ungrab_server(m_connection);
        xcb_flush(m_connection);
    }
    // The mirror stands for what the file holds, so it changes only after a successful save. After
    // a failed one it stays different, and the next reading tries again.
    if (m_mirror != state.identities && m_mayWriteIdentityFile && state.identities.save(m_options.identityFilePath))
        m_mirror = state.identities;
    // Requires the mirror to agree as well, so a save still owed is not hidden by the cache. The
    // replies can be moved away, as they were parsed above and are not used again.
    if (settled && m_mirror == state.identities)
        m_settledLists = SettledLists{*count, std::move(uuidsReply), std::move(idsReply), m_mirror, state.identities};
    keepWindowPlaces(std::move(placesNow), *count, current);
    discardQueuedEvents();
    return state;
}

// Keeps the "before" picture for the next change of count. A reading just made is taken over;
// otherwise the windows are read again if the picture is missing, too old or of another count; in
// the remaining case only the current desktop is updated. Called with m_identityLock held.
void X11WindowServer::keepWindowPlaces(std::optional<WindowPlaces> placesNow, quint32 count,
                                       std::optional<quint32> current)
{
    if (placesNow) {
        m_places = std::move(placesNow);
        m_placesAge.start();
    } else if (!m_places || m_places->count != int(count) || !m_placesAge.isValid()
               || m_placesAge.elapsed() >= placesRefreshMs) {
        // Asks every listed window, which is why it is limited by age. If the count moved
        // meanwhile the result is empty, and the next call tries again.
        m_places = readWindowPlaces(count, current);
        if (m_places)
            m_placesAge.start();
    } else if (current && *current < count) {
        // The desktop shown is the one a window manager's "remove" takes out: keep it current.
        m_places->current = int(*current);
    }
}

// Notes which desktop each client window is on. Returns nothing if the count changed during the
// reading, because the places would then be a mixture of two states.
std::optional<WindowPlaces> X11WindowServer::readWindowPlaces(quint32 count, std::optional<quint32> current)
{
    WindowPlaces places;
    places.count = int(count);
    if (current && *current < count)
        places.current = int(*current);
    const auto stacking = xcb::cardinals(
        xcb::reply(m_connection, xcb::request(m_connection, m_root, m_atoms->clientListStacking, XCB_ATOM_WINDOW)),
        XCB_ATOM_WINDOW);
    const QList<quint32> windows = stacking.value_or(QList<quint32>());
    QList<xcb_get_property_cookie_t> cookies;
    // All requests are sent before the replies are read, so many windows still cost about one
    // round trip.
    for (const quint32 window : windows)
        cookies.append(xcb::request(m_connection, window, m_atoms->wmDesktop, XCB_ATOM_CARDINAL, 1));
    for (qsizetype i = 0; i < windows.size(); ++i) {
        const auto desktop = xcb::cardinal(xcb::reply(m_connection, cookies[i]), XCB_ATOM_CARDINAL);
        // Windows without a desktop, past the count or on every desktop are left out: they say
        // nothing about where one desktop went.
        if (desktop && *desktop < count)
            places.windows.insert(windows[i], int(*desktop));
    }
    // The count is read again last. A lost connection gives an empty value here, which differs too
    // and discards the result.
    if (rootCardinal(&Atoms::numberOfDesktops) != count)
        return std::nullopt;
    return places;
}

// Writes both lists in desktop order, so that entry n of each belongs to desktop n. Two desktops
// give "uuid1\0uuid2\0" and two numbers, where an id keeps its low 32 bits. It does not flush;
// callers do that, one of them after releasing the server grab.
void X11WindowServer::writeIdentities(const DesktopIdentityList &list)
{
    QByteArray uuids;
    QList<quint32> ids;
    for (const DesktopIdentity &entry : list.desktops) {
        uuids.append(entry.uuid.toUtf8());
        uuids.append('\0');
        ids.append(quint32(entry.id));
    }
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_root, m_atoms->desktopUuids, m_atoms->utf8String, 8,
                        quint32(uuids.size()), uuids.constData());
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_root, m_atoms->desktopIds, XCB_ATOM_CARDINAL, 32,
                        quint32(ids.size()), ids.constData());
}

std::optional<DesktopIdentityList> X11WindowServer::desktopIdentities()
{
    const auto state = readDesktopState();
    if (!state)
        return std::nullopt;
    return state->identities;
}

// Describes the desktops as one display named "Main" with a list of spaces, since an EWMH desktop
// spans all monitors. Both id fields carry the same number, and type 0 agrees with what spaceType
// answers.
std::optional<QVariant> X11WindowServer::desktopsByDisplay()
{
    const auto state = readDesktopState();
    if (!state)
        return std::nullopt;
    QVariantList spaces;
    for (const DesktopIdentity &entry : state->identities.desktops) {
        spaces.append(QVariantMap{{"id64", entry.id}, {"ManagedSpaceID", entry.id}, {"uuid", entry.uuid}, {"type", 0}});
    }
    // A current desktop the window manager does not give, or one past the
    // count, reaches the parser as no current desktop: the reading then fails.
    quint64 current = 0;
    if (state->current && *state->current < quint32(state->identities.desktops.size()))
        current = state->identities.desktops[int(*state->current)].id;
    const QVariantMap display{{"Display Identifier", QStringLiteral("Main")},
                              {"Current Space", QVariantMap{{"id64", current}}},
                              {"Spaces", spaces}};
    return QVariant(QVariantList{display});
}

// Gives 0 for any display other than "Main", and also when the current desktop is unknown or past
// the count.
quint64 X11WindowServer::currentSpaceOnDisplay(const QString &displayUuid)
{
    if (displayUuid != QStringLiteral("Main"))
        return 0;
    const auto state = readDesktopState();
    if (!state || !state->current || *state->current >= quint32(state->identities.desktops.size()))
        return 0;
    return state->identities.desktops[int(*state->current)].id;
}

// Must stay the same name that desktopsByDisplay gives out and currentSpaceOnDisplay accepts.
std::optional<QString> X11WindowServer::activeDisplayIdentifier()
{
    return QStringLiteral("Main");
}

// 0 for a desktop that exists now, -1 for an unknown id or a failed reading.
qint32 X11WindowServer::spaceType(quint64 space)
{
    const auto state = readDesktopState();
    if (!state)
        return -1;
    for (const DesktopIdentity &entry : state->identities.desktops) {
        if (entry.id == space)
            return 0;
    }
    return -1;
}

// Returns the spaces of all the windows together, each once, in the order found. With ids 11, 12,
// 13, a window at index 2 followed by one on every desktop gives 13, 11, 12. A window that tells
// no desktop adds nothing, and the first argument is not used.
std::optional<QVariantList> X11WindowServer::spacesForWindows(quint32, const QList<quint32> &windows)
{
    const auto state = readDesktopState();
    if (!state)
        return std::nullopt;
    QList<xcb_get_property_cookie_t> cookies;
    for (const quint32 window : windows)
        cookies.append(xcb::request(m_connection, window, m_atoms->wmDesktop, XCB_ATOM_CARDINAL, 1));
    QList<quint64> result;
    for (const auto &cookie : cookies) {
        const auto desktop = xcb::cardinal(xcb::reply(m_connection, cookie), XCB_ATOM_CARDINAL);
        if (!desktop)
            continue;
        for (qsizetype i = 0; i < state->identities.desktops.size(); ++i) {
            const quint64 id = state->identities.desktops[i].id;
            if ((*desktop == allDesktops || *desktop == quint32(i)) && !result.contains(id))
                result.append(id);
        }
    }
    QVariantList answer;
    for (const quint64 id : result)
        answer.append(QVariant(id));
    return answer;
}

// Sends a message to the root window with the two event masks EWMH prescribes, which is how it
// reaches the window manager. `data` may hold five values at most, the size of data32; unset ones
// stay 0. True means sent: whether the request is honoured shows only in later readings.
bool X11WindowServer::sendRootMessage(quint32 window, quint32 type, std::initializer_list<quint32> data)
{
    if (!isConnected())
        return false;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    int i = 0;
    for (const quint32 value : data)
        event.data.data32[i++] = value;
    xcb_send_event(m_connection, 0, m_root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(m_connection);
    return true;
}

// Puts a window on one desktop, or on every one if `desktop` is allDesktops. Callers make sure of
// the connection and of a sensible index beforehand.
void X11WindowServer::setWindowDesktop(quint32 window, quint32 desktop)
{
    // A withdrawn window (no WM_STATE yet) tells its desktop by its own property;
    // a managed one asks the window manager.
    const auto managed =
        xcb::reply(m_connection, xcb::request(m_connection, window, m_atoms->icccmWmState, XCB_GET_PROPERTY_TYPE_ANY, 2));
    // The sticky state follows the desktop in both directions: a move to a single desktop also
    // asks to remove it, since a window left sticky would go on showing everywhere.
    const bool sticky = desktop == allDesktops;
    if (!managed) {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, m_atoms->wmDesktop, XCB_ATOM_CARDINAL, 32, 1,
                            &desktop);
        if (sticky)
            xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, window, m_atoms->wmState, XCB_ATOM_ATOM, 32, 1,
                                &m_atoms->wmStateSticky);
    }
    sendRootMessage(window, m_atoms->wmDesktop, {desktop, sourcePager});
    // Some window managers take "every desktop" only as the sticky state.
    sendRootMessage(window, m_atoms->wmState, {sticky ? stateAdd : stateRemove, m_atoms->wmStateSticky, 0, sourcePager});
    discardQueuedEvents();
}

// Sets the desktop rather than adding to it, because an X11 window has a single desktop value: a
// window at index 0 given the space of index 2 leaves 0. Unknown ids are passed over, and if none
// is known nothing happens.
void X11WindowServer::addWindowsToSpaces(const QList<quint32> &windows, const QList<quint64> &spaces)
{
    const auto state = readDesktopState();
    if (!state)
        return;
    QList<quint32> indexes;
    for (qsizetype i = 0; i < state->identities.desktops.size(); ++i) {
        if (spaces.contains(state->identities.desktops[i].id))
            indexes.append(quint32(i));
    }
    if (indexes.isEmpty())
        return;
    // A window is on one desktop or on all of them: two or more means all.
    const quint32 desktop = indexes.size() == 1 ? indexes.front() : allDesktops;
    for (const quint32 window : windows)
        setWindowDesktop(window, desktop);
}

// With three desktops, the second one current and its space removed, the refuge is the first.
// Windows on the second or on every desktop go there, and those on the third stay.
void X11WindowServer::removeWindowsFromSpaces(const QList<quint32> &windows, const QList<quint64> &spaces)
{
    const auto state = readDesktopState();
    if (!state)
        return;
    const auto &desktops = state->identities.desktops;
    // A window cannot be on no desktop: it goes to the current desktop, or to the
    // first one not removed, when the desktops it is on are all removed.
    std::optional<quint32> refuge;
    if (state->current && *state->current < quint32(desktops.size()) && !spaces.contains(desktops[*state->current].id))
        refuge = *state->current;
    // Runs only if the current desktop gave no refuge, and stops at the first one found.
    for (qsizetype i = 0; !refuge && i < desktops.size(); ++i) {
        if (!spaces.contains(desktops[i].id))
            refuge = quint32(i);
    }
    // All desktops are to be removed, so there is nowhere to put a window and each stays where it
    // is.
    if (!refuge)
        return;
    for (const quint32 window : windows) {
        const auto desktop = xcb::cardinal(
            xcb::reply(m_connection, xcb::request(m_connection, window, m_atoms->wmDesktop, XCB_ATOM_CARDINAL, 1)),
            XCB_ATOM_CARDINAL);
        if (!desktop)
            continue;
        // A window on every desktop counts as removed, since it cannot be on all but some of them.
        const bool removed = *desktop == allDesktops
                             || (*desktop < quint32(desktops.size()) && spaces.contains(desktops[*desktop].id));
        if (removed)
            setWindowDesktop(window, *refuge);
    }
}

// Lists the client windows front to back. An empty optional means that the list could not be read,
// as without a window manager that keeps one; an empty list means that no window qualifies.
std::optional<QList<WindowInfo>> X11WindowServer::windowList(WindowListOption option)
{
    if (!isConnected())
        return std::nullopt;
    // Both asked at once: one round trip.
    const auto stackingCookie = xcb::request(m_connection, m_root, m_atoms->clientListStacking, XCB_ATOM_WINDOW);
    const auto currentCookie = xcb::request(m_connection, m_root, m_atoms->currentDesktop, XCB_ATOM_CARDINAL, 1);
    const auto stacking = xcb::cardinals(xcb::reply(m_connection, stackingCookie), XCB_ATOM_WINDOW);
    const auto current = xcb::cardinal(xcb::reply(m_connection, currentCookie), XCB_ATOM_CARDINAL);
    if (!stacking)
        return std::nullopt;

    // The stacking list runs bottom to top; the window list runs front to back.
    QList<xcb_window_t> windows(stacking->crbegin(), stacking->crend());
    // Only the shown windows are read in full: most windows are on other desktops.
    if (option == WindowListOption::onScreenOnly)
        windows = shownOf(windows, current);
    return readWindows(windows, option, current);
}

// Reads the active window in the short form first, and in full only if neither class nor process
// gave a name. The short form brings no title or bounds. Empty if no window is active, or if the
// active one is hidden or on another desktop.
std::optional<WindowInfo> X11WindowServer::focusedWindow()
{
    if (!isConnected())
        return std::nullopt;
    // One round trip for the window and the desktop, one for the window itself.
    const auto activeCookie = xcb::request(m_connection, m_root, m_atoms->activeWindow, XCB_ATOM_WINDOW, 1);
    const auto currentCookie = xcb::request(m_connection, m_root, m_atoms->currentDesktop, XCB_ATOM_CARDINAL, 1);
    const auto active = xcb::cardinal(xcb::reply(m_connection, activeCookie), XCB_ATOM_WINDOW);
    const auto current = xcb::cardinal(xcb::reply(m_connection, currentCookie), XCB_ATOM_CARDINAL);
    if (!active || *active == XCB_WINDOW_NONE)
        return std::nullopt;
    QList<WindowInfo> shown = readWindows({*active}, WindowListOption::onScreenOnly, current, WindowRead::owner);
    // Only a window with neither a class nor a known process is named by its title.
    if (!shown.isEmpty() && !shown.front().ownerName)
        shown = readWindows({*active}, WindowListOption::onScreenOnly, current);
    return shown.isEmpty() ? std::nullopt : std::optional<WindowInfo>(shown.front());
}

// Works in two passes: the first sends the requests for all windows, the second collects the
// replies and builds the entries. Waiting for each reply in turn would cost up to 13 round trips
// per window. The order of `windows` is kept.
QList<WindowInfo> X11WindowServer::readWindows(const QList<quint32> &windows, WindowListOption option,
                                               std::optional<quint32> current, WindowRead read)
{
    // Those of the owner and the showing always; the rest of the window only when whole.
    struct Cookies {
        xcb_window_t window;
        xcb_get_property_cookie_t desktop, type, pid, machine, wmClass, state;
        xcb_get_window_attributes_cookie_t attributes;
        // Empty when the short read did not ask, so that the second pass does not wait for a reply
        // to a request never sent.
        std::optional<xcb_get_property_cookie_t> netName, name, opacity, extents;
        std::optional<xcb_get_geometry_cookie_t> geometry;
        std::optional<xcb_translate_coordinates_cookie_t> origin;
    };
    const bool whole = read == WindowRead::whole;
    QList<Cookies> pending;
    for (const xcb_window_t window : std::as_const(windows)) {
        // The values go in by position and must match the order of the fields. Property lengths
        // count units of 4 bytes, so 64 allows a machine name of 256 bytes.
        Cookies c{window,
                  xcb::request(m_connection, window, m_atoms->wmDesktop, XCB_ATOM_CARDINAL, 1),
                  xcb::request(m_connection, window, m_atoms->wmWindowType, XCB_ATOM_ATOM, 32),
                  xcb::request(m_connection, window, m_atoms->wmPid, XCB_ATOM_CARDINAL, 1),
                  xcb::request(m_connection, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 64),
                  xcb::request(m_connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, windowtext::readBytes / 4),
                  xcb::request(m_connection, window, m_atoms->wmState, XCB_ATOM_ATOM, 64),
                  xcb_get_window_attributes(m_connection, window),
                  {}, {}, {}, {}, {}, {}};
        if (whole) {
            // Both names are asked for at once, although the second matters only when the first is
            // missing; asking later would cost another round trip.
            c.netName =
                xcb::request(m_connection, window, m_atoms->wmName, m_atoms->utf8String, windowtext::readBytes / 4);
            c.name = xcb::request(m_connection, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY,
                                  windowtext::readBytes / 4);
            c.opacity = xcb::request(m_connection, window, m_atoms->wmWindowOpacity, XCB_ATOM_CARDINAL, 1);
            c.extents = xcb::request(m_connection, window, m_atoms->frameExtents, XCB_ATOM_CARDINAL, 4);
            c.geometry = xcb_get_geometry(m_connection, window);
            // The position in the geometry reply is relative to the parent, usually the window
            // manager's frame, so the window's corner is translated to root coordinates instead.
            c.origin = xcb_translate_coordinates(m_connection, window, m_root, 0, 0);
        }
        pending.append(c);
    }

    QList<WindowInfo> list;
    for (const Cookies &c : pending) {
        // The replies are all collected before any window is skipped, because xcb keeps a reply in
        // memory until it is fetched.
        const auto desktop = xcb::cardinal(xcb::reply(m_connection, c.desktop), XCB_ATOM_CARDINAL);
        const auto types = xcb::cardinals(xcb::reply(m_connection, c.type), XCB_ATOM_ATOM);
        auto pid = xcb::cardinal(xcb::reply(m_connection, c.pid), XCB_ATOM_CARDINAL);
        // A process id of another computer says nothing here; its window counts all the same.
        if (const auto machine = xcb::reply(m_connection, c.machine);
            machine && machine->format == 8 && !isThisHost(QString::fromLatin1(machine->data.split('\0').value(0))))
            pid.reset();
        const auto wmClass = xcb::reply(m_connection, c.wmClass);
        const auto states = xcb::cardinals(xcb::reply(m_connection, c.state), XCB_ATOM_ATOM);
        // Null if the window was destroyed after the list was read; it then counts as not
        // viewable.
        xcb_get_window_attributes_reply_t *attributes =
            xcb_get_window_attributes_reply(m_connection, c.attributes, nullptr);
        const auto netName = c.netName ? xcb::text(xcb::reply(m_connection, *c.netName), m_atoms->utf8String)
                                       : std::nullopt;
        const auto name = c.name ? xcb::reply(m_connection, *c.name) : std::nullopt;
        const auto opacity = c.opacity ? xcb::cardinal(xcb::reply(m_connection, *c.opacity), XCB_ATOM_CARDINAL)
                                       : std::nullopt;
        const auto extents = c.extents ? xcb::cardinals(xcb::reply(m_connection, *c.extents), XCB_ATOM_CARDINAL)
                                       : std::nullopt;
        xcb_get_geometry_reply_t *geometry =
            c.geometry ? xcb_get_geometry_reply(m_connection, *c.geometry, nullptr) : nullptr;
        xcb_translate_coordinates_reply_t *origin =
            c.origin ? xcb_translate_coordinates_reply(m_connection, *c.origin, nullptr) : nullptr;

        WindowInfo info;
        info.number = c.window;
        // Stays 0, an ordinary window, when no type is set. The loop looks at the first listed
        // type only, and one it does not name, such as a utility or splash window, goes to the
        // floating layer.
        qint64 layer = 0;
        bool desktopElement = false;
        // The first type the window manager knows decides, as EWMH orders them by preference.
        for (const quint32 type : types.value_or(QList<quint32>())) {
            if (type == m_atoms->typeDesktop) {
                layer = desktopLayer;
                desktopElement = true;
            } else if (type == m_atoms->typeDock || type == m_atoms->typeNotification) {
                layer = dockLayer;
            } else if (type == m_atoms->typeNormal || type == m_atoms->typeDialog) {
                layer = 0;
            } else {
                layer = floatingLayer;
            }
            break;
        }
        info.layer = layer;
        if (pid)
            info.ownerPid = qint64(*pid);
        if (wmClass && wmClass->format == 8) {
            // WM_CLASS holds the instance and then the class, each ended by NUL.
            const QList<QByteArray> parts = wmClass->data.split('\0');
            // "term\0Term\0" splits into "term", "Term" and an empty part, so the class "Term" is
            // taken. With the class missing or empty, the instance name serves.
            const QByteArray className = parts.size() > 1 && !parts[1].isEmpty() ? parts[1] : parts.value(0);
            if (!className.isEmpty())
                info.ownerName = QString::fromLatin1(className).left(xcb::maximumTextLength);
        }
        // Second choice after the class. The process id was cleared above for windows of another
        // computer, so no local process lends them its name.
        if (!info.ownerName && pid) {
            if (const auto app = runningApplication(*pid))
                info.ownerName = app->name;
        }
        // The UTF-8 name is preferred, and WM_NAME is decoded by its own type only when there is
        // none.
        if (netName)
            info.title = netName;
        else if (name)
            info.title = xcb::text(name, name->type, name->type == XCB_ATOM_STRING);
        if (!info.ownerName && info.title && !info.title->isEmpty())
            info.ownerName = info.title;
        // Scales the full 32-bit range to 0 to 1: 0x7FFFFFFF gives about 0.5. Without the property
        // the default of WindowInfo stays.
        if (opacity)
            info.alpha = double(*opacity) / double(0xFFFFFFFFu);
        if (geometry && origin) {
            qint64 left = 0, right = 0, top = 0, bottom = 0;
            // The frame's widths in the order left, right, top, bottom. If there are not exactly
            // four, they stay 0 and the bounds cover the client area alone.
            if (extents && extents->size() == 4) {
                left = (*extents)[0];
                right = (*extents)[1];
                top = (*extents)[2];
                bottom = (*extents)[3];
            }
            // Grows the client area by its frame. An origin of 105,130 with a size of 800x600 and
            // extents 5, 5, 30, 5 gives 810x635 at 100,100.
            info.bounds = QRectF(double(origin->dst_x) - double(left), double(origin->dst_y) - double(top),
                                 double(geometry->width) + double(left + right),
                                 double(geometry->height) + double(top + bottom));
        }
        const bool hidden = states && states->contains(m_atoms->wmStateHidden);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        // `desktop` must be present, as otherwise a missing desktop would equal a missing current
        // one and the window would pass as shown.
        const bool onThisDesktop = desktop && (*desktop == allDesktops || desktop == current);
        std::free(geometry);
        std::free(origin);
        std::free(attributes);

        // Desktop windows are dropped for this option only; onScreenOnly keeps them and marks them
        // by their layer.
        if (option == WindowListOption::excludeDesktopElements && desktopElement)
            continue;
        if (option == WindowListOption::onScreenOnly && (!viewable || hidden || !onThisDesktop))
            continue;
        list.append(info);
    }
    discardQueuedEvents();
    return list;
}

// Filters by the same conditions as onScreenOnly in readWindows, so a change to one belongs in the
// other too. The order of the windows is kept.
QList<quint32> X11WindowServer::shownOf(const QList<quint32> &windows, std::optional<quint32> current)
{
    // First the desktop of each, then whether those of this desktop are shown: the
    // windows of other desktops, most of them, cost one small reply each.
    QList<xcb_get_property_cookie_t> desktops;
    desktops.reserve(windows.size());
    for (const quint32 window : windows)
        desktops.append(xcb::request(m_connection, window, m_atoms->wmDesktop, XCB_ATOM_CARDINAL, 1));
    QList<quint32> here;
    for (qsizetype i = 0; i < windows.size(); ++i) {
        const auto desktop = xcb::cardinal(xcb::reply(m_connection, desktops[i]), XCB_ATOM_CARDINAL);
        if (desktop && (*desktop == allDesktops || desktop == current))
            here.append(windows[i]);
    }
    struct Cookies {
        xcb_get_property_cookie_t state;
        xcb_get_window_attributes_cookie_t attributes;
    };
    QList<Cookies> pending;
    // Entry i of `pending` belongs to entry i of `here`; the second loop relies on it.
    for (const quint32 window : std::as_const(here))
        pending.append({xcb::request(m_connection, window, m_atoms->wmState, XCB_ATOM_ATOM, 64),
                        xcb_get_window_attributes(m_connection, window)});
    QList<quint32> shown;
    for (qsizetype i = 0; i < here.size(); ++i) {
        const auto states = xcb::cardinals(xcb::reply(m_connection, pending[i].state), XCB_ATOM_ATOM);
        xcb_get_window_attributes_reply_t *attributes =
            xcb_get_window_attributes_reply(m_connection, pending[i].attributes, nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        if (viewable && !(states && states->contains(m_atoms->wmStateHidden)))
            shown.append(here[i]);
    }
    return shown;
}

// Takes the process name from /proc. Empty for an id out of range, a process that has ended, or a
// name that cannot be read.
std::optional<RunningAppInfo> X11WindowServer::runningApplication(qint64 pid)
{
    if (pid <= 0 || pid > 0x3FFFFFFF)
        return std::nullopt;
    // Asked at each tracking sample: one open and one bounded read, nothing more.
    // A name the kernel keeps is at most 15 bytes; a pid ended or reused reads as
    // its new process, or as none.
    const QByteArray path = "/proc/" + QByteArray::number(pid) + "/comm";
    // The flags refuse a symbolic link as the last part of the path, keep the open from blocking,
    // and keep the descriptor from being inherited by programs started meanwhile.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char bytes[256];
    struct stat info {};
    ssize_t count = -1;
    // Anything but a regular file is not read; `count` then stays -1 and ends as no result.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        // A signal can interrupt the read before any byte arrives, in which case it is simply
        // repeated.
        do {
            count = ::read(fd, bytes, sizeof bytes);
        } while (count < 0 && errno == EINTR);
    }
    ::close(fd);
    if (count <= 0)
        return std::nullopt;
    // The kernel ends the name with a newline, so "shell\n" becomes "shell".
    const QString name = QString::fromUtf8(bytes, count).trimmed();
    if (name.isEmpty())
        return std::nullopt;
    return RunningAppInfo{std::nullopt, name};
}

// Takes a pointer to a member of Atoms, so callers can name a property without touching m_atoms,
// which is unset when there is no connection.
std::optional<quint32> X11WindowServer::rootCardinal(quint32 Atoms::*property)
{
    if (!isConnected())
        return std::nullopt;
    const auto cookie = xcb::request(m_connection, m_root, (*m_atoms).*property, XCB_ATOM_CARDINAL, 1);
    return xcb::cardinal(xcb::reply(m_connection, cookie), XCB_ATOM_CARDINAL);
}

// Applies the same limits as readDesktopState, so both accept or refuse the same counts.
std::optional<int> X11WindowServer::desktopCount()
{
    const auto count = rootCardinal(&Atoms::numberOfDesktops);
    if (!count || *count == 0 || *count > maximumDesktops)
        return std::nullopt;
    return int(*count);
}

// The two values are read one after the other, and the count may change in between. An index that
// does not fit the count is reported as none.
std::optional<int> X11WindowServer::currentDesktop()
{
    const auto current = rootCardinal(&Atoms::currentDesktop);
    const auto count = desktopCount();
    if (!current || !count || *current >= quint32(*count))
        return std::nullopt;
    return int(*current);
}

// Notes the wanted count before sending, so that the reading which meets the new count knows the
// change was asked for here. The window places are forgotten for the same reason: they would be
// compared with a change that needs no evidence.
bool X11WindowServer::requestDesktopCount(int count)
{
    // Sent to the root window itself: a message for no window is ignored.
    if (count < 1 || quint32(count) > maximumDesktops)
        return false;
    {
        std::lock_guard guard(m_identityLock);
        m_requestedCount = count;
        m_places.reset();
    }
    return sendRootMessage(m_root, m_atoms->numberOfDesktops, {quint32(count)});
}

// Checks the index against the general limit, not against the present count. The window manager
// decides what to do with an index past its last desktop.
bool X11WindowServer::requestCurrentDesktop(int index)
{
    if (index < 0 || quint32(index) >= maximumDesktops)
        return false;
    return sendRootMessage(m_root, m_atoms->currentDesktop, {quint32(index), XCB_CURRENT_TIME});
}

// Gives exactly one entry per desktop: with 4 desktops and 2 stored names the last two are empty,
// and with 2 desktops and 4 stored names the extra ones are left out.
QStringList X11WindowServer::desktopNames()
{
    const auto count = desktopCount();
    if (!count)
        return {};
    // Window managers keep names out of step with the count: read up to the count.
    QStringList result = storedDesktopNames().value_or(QStringList()).mid(0, *count);
    while (result.size() < *count)
        result.append(QString());
    return result;
}

// Returns what the property holds, including names past the count, which desktopNames cuts off.
std::optional<QStringList> X11WindowServer::storedDesktopNames()
{
    if (!isConnected())
        return std::nullopt;
    const auto property =
        xcb::reply(m_connection, xcb::request(m_connection, m_root, m_atoms->desktopNames, m_atoms->utf8String));
    std::optional<QStringList> names = xcb::utf8List(property, m_atoms->utf8String);
    // A lone NUL is one empty name, not none.
    if (names && names->isEmpty() && !property->data.isEmpty())
        names->append(QString());
    return names;
}

// Replaces the whole list, so names to be kept must be passed in again. An empty list deletes the
// property, whereas a list of empty names stores them as such.
bool X11WindowServer::setDesktopNames(const QStringList &names)
{
    if (!isConnected())
        return false;
    if (names.isEmpty()) {
        // No names at all: the window manager's own defaults show, as before any were set.
        xcb_delete_property(m_connection, m_root, m_atoms->desktopNames);
        xcb_flush(m_connection);
        discardQueuedEvents();
        return true;
    }
    QByteArray data;
    for (const QString &name : names) {
        // NUL separates the names, so one inside a name would split it in two and shift those
        // after it; it becomes a space. "A" and an empty name are stored as "A\0\0".
        data.append(name.toUtf8().replace('\0', ' '));
        data.append('\0');
    }
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_root, m_atoms->desktopNames, m_atoms->utf8String, 8,
                        quint32(data.size()), data.constData());
    xcb_flush(m_connection);
    discardQueuedEvents();
    return true;
}

// Tells the desktop of each ordinary window, with none standing for every desktop. The
// front-to-back list is prepended entry by entry, so the result runs bottom to top: 3, 2, 1
// becomes 1, 2, 3.
QList<WindowPlacement> X11WindowServer::windowPlacements()
{
    QList<WindowPlacement> result;
    const auto windows = windowList(WindowListOption::excludeDesktopElements);
    const auto count = desktopCount();
    if (!windows || !count)
        return result;
    QList<xcb_get_property_cookie_t> cookies;
    // The entries of windowList do not carry the desktop, so it is asked for again, in one batch.
    for (const WindowInfo &window : *windows)
        cookies.append(xcb::request(m_connection, window.number, m_atoms->wmDesktop, XCB_ATOM_CARDINAL, 1));
    for (qsizetype i = 0; i < windows->size(); ++i) {
        const auto desktop = xcb::cardinal(xcb::reply(m_connection, cookies[i]), XCB_ATOM_CARDINAL);
        // Docks and notifications share this layer and are left out, as are windows that have
        // closed since or tell no desktop.
        if (!desktop || (*windows)[i].layer == dockLayer)
            continue;
        if (*desktop == allDesktops)
            result.prepend({(*windows)[i].number, std::nullopt});
        else if (*desktop < quint32(*count))
            result.prepend({(*windows)[i].number, int(*desktop)});
    }
    return result;
}

// No desktop means every desktop. False is returned for a bad index or a lost connection; true
// says only that the request went out.
bool X11WindowServer::moveWindowToDesktop(quint32 window, std::optional<int> desktop)
{
    if (!isConnected() || (desktop && (*desktop < 0 || quint32(*desktop) >= maximumDesktops)))
        return false;
    {
        // Moved by Vorlune: not evidence of what the window manager does.
        std::lock_guard guard(m_identityLock);
        m_places.reset();
    }
    setWindowDesktop(window, desktop ? quint32(*desktop) : allDesktops);
    return true;
}

// Reorders which identity belongs to which desktop index, without moving a window or changing the
// count. An order that does not fit the list is refused and nothing is written.
bool X11WindowServer::permuteDesktopIdentities(const QList<int> &order)
{
    const auto state = readDesktopState();
    if (!state)
        return false;
    const auto permuted = state->identities.permuted(order);
    if (!permuted)
        return false;
    // Taken only now, because readDesktopState takes the same lock itself.
    std::lock_guard guard(m_identityLock);
    // Another program may have changed the count since: then the order no longer fits.
    if (desktopCount() != int(state->count))
        return false;
    // The root window is written first and the file after it. If the file cannot be saved the new
    // order still stands on the root, and the mirror keeps the old one so that the next reading
    // sees the difference.
    writeIdentities(*permuted);
    xcb_flush(m_connection);
    if (m_mayWriteIdentityFile && permuted->save(m_options.identityFilePath))
        m_mirror = *permuted;
    discardQueuedEvents();
    return true;
}

} // namespace vorlune::x11
