/*
 * Switches desktops by activating a helper window pinned to the target, and creates, repairs and
 * closes those windows as the desktops change. m_windows holds the window of each desktop, while
 * m_placed remembers which were last read as being on their desktop alone, so that present can
 * skip the reading. pruneWindows and warmWindows keep both in step with a snapshot. switchTo calls
 * present to start the move and finishSwitch to verify it, and a move that did not land clears the
 * target's m_placed entry.
 */
#include "core/switching/HelperWindowEngine.h"

#include <QSet>

namespace vorlune {

namespace {

// The slide to another desktop takes a moment: the switch waits longer before its
// first look and looks more often than the default verification.
constexpr double switchInitialWait = 0.25;
constexpr qint64 switchMaxPolls = 25;

} // namespace

HelperWindowEngine::HelperWindowEngine(std::shared_ptr<SpaceProvider> provider,
                                       std::shared_ptr<HelperWindowHost> host, SwitchRuntime runtime)
    : m_provider(std::move(provider))
    , m_host(std::move(host))
    , m_runtime(std::move(runtime))
{
}

HelperWindowEngine::~HelperWindowEngine()
{
    // The host is still held while this body runs; m_lifetime expires afterwards, when the members
    // are destroyed.
    closeAllWindows();
}

std::optional<quint32> HelperWindowEngine::windowId(qint64 window)
{
    // Checked before the cast, which would wrap: 4294967297 would become the id 1 of some other
    // window.
    if (window < 1 || window > qint64(0xFFFFFFFFu))
        return std::nullopt;
    return quint32(window);
}

std::optional<qint64> HelperWindowEngine::windowForSpace(SpaceId space) const
{
    const auto found = m_windows.find(space.raw);
    if (found == m_windows.end())
        return std::nullopt;
    return found->second;
}

qint64 HelperWindowEngine::makeWindow(SpaceId space, const DisplayId &display)
{
    const qint64 window = m_host->makeWindow(display.uuid);
    // emplace leaves an existing entry alone, so callers look the desktop up first; otherwise the
    // new window would go unrecorded and never be closed. A window without a usable id is recorded
    // too, for the same reason.
    m_windows.emplace(space.raw, window);
    pin(window, space);
    return window;
}

void HelperWindowEngine::pin(qint64 window, SpaceId space)
{
    const auto id = windowId(window);
    if (!id)
        return;
    // Sends only the differences: for desktop 5, a window listed on 3 and 5 is just taken off 3,
    // and one listed on 3 is taken off 3 and then added to 5. The result is not read back, so
    // m_placed is left as it was.
    const QList<quint64> listed = m_host->spacesForWindow(*id);
    QList<quint64> others;
    for (quint64 listedSpace : listed) {
        if (listedSpace != space.raw)
            others.append(listedSpace);
    }
    if (!others.isEmpty())
        m_host->removeWindowFromSpaces(*id, others);
    if (!listed.contains(space.raw))
        m_host->addWindowToSpaces(*id, {space.raw});
}

bool HelperWindowEngine::isExactlyOn(qint64 window, SpaceId space)
{
    const auto id = windowId(window);
    // A window on its desktop and one more fails this test. The check also updates m_placed, so
    // calling it changes what the next present does.
    const bool placed = id && m_host->spacesForWindow(*id) == QList<quint64>{space.raw};
    if (placed)
        m_placed.insert(space.raw);
    else
        m_placed.erase(space.raw);
    return placed;
}

void HelperWindowEngine::repinIfNeeded(qint64 window, SpaceId space)
{
    if (!isExactlyOn(window, space))
        pin(window, space);
}

qint64 HelperWindowEngine::helperWindow(SpaceId space, const DisplayId &display)
{
    if (const auto window = windowForSpace(space)) {
        repinIfNeeded(*window, space);
        return *window;
    }
    return makeWindow(space, display);
}

bool HelperWindowEngine::layoutChanged(const QList<SpaceOnDisplay> &spaces)
{
    QList<quint64> layout;
    layout.reserve(spaces.size());
    for (const SpaceOnDisplay &entry : spaces)
        layout.append(entry.space.id.raw);
    // Order counts as well as membership, so reordered desktops are checked again. The new layout
    // is stored at once, which means that whichever of pruneWindows and warmWindows runs first
    // after a change does the rechecking.
    if (layout == m_checkedLayout)
        return false;
    m_checkedLayout = std::move(layout);
    return true;
}

void HelperWindowEngine::pruneWindows(const SpaceSnapshot &snapshot)
{
    QSet<quint64> present;
    const QList<SpaceOnDisplay> spaces = snapshot.allSpaces();
    for (const SpaceOnDisplay &entry : spaces)
        present.insert(entry.space.id.raw);
    // Windows stay where they were put while the desktops stay the same: a
    // change of current desktop is no reason to read every placement again.
    const bool recheck = layoutChanged(spaces);
    for (auto it = m_windows.begin(); it != m_windows.end();) {
        if (present.contains(it->first)) {
            ++it;
            continue;
        }
        m_host->orderOutAndClose(it->second);
        // Must come before the map erase, which destroys the key that it->first refers to.
        m_placed.erase(it->first);
        it = m_windows.erase(it);
    }
    if (!recheck)
        return;
    for (const SpaceOnDisplay &entry : spaces) {
        const auto window = windowForSpace(entry.space.id);
        // A window pinned here stays out of m_placed until a later reading finds it on its desktop
        // alone.
        if (window && windowId(*window) && !isExactlyOn(*window, entry.space.id))
            pin(*window, entry.space.id);
    }
}

void HelperWindowEngine::warmWindows(const SpaceSnapshot &snapshot)
{
    const QList<SpaceOnDisplay> spaces = snapshot.allSpaces();
    const bool recheck = layoutChanged(spaces);
    for (const SpaceOnDisplay &entry : spaces) {
        if (const auto window = windowForSpace(entry.space.id)) {
            if (recheck && windowId(*window) && !isExactlyOn(*window, entry.space.id))
                pin(*window, entry.space.id);
        } else {
            makeWindow(entry.space.id, entry.display);
        }
    }
}

void HelperWindowEngine::closeAllWindows()
{
    for (const auto &[space, window] : m_windows)
        m_host->orderOutAndClose(window);
    m_windows.clear();
    m_placed.clear();
    // Forgetting the layout makes the next non-empty snapshot count as changed.
    m_checkedLayout.clear();
}

std::expected<EngineKind, SwitchError> HelperWindowEngine::present(const Space &space, const DisplayId &display,
                                                                   const SpaceSnapshot &snapshot)
{
    const auto entry = snapshot.displaySpacesForUuid(display.uuid);
    if (!entry)
        return std::unexpected(SwitchError::Kind::targetNotInSnapshot);
    const auto target = entry->spaceWithId(space.id);
    if (!target)
        return std::unexpected(SwitchError::Kind::targetNotInSnapshot);
    if (entry->currentId == space.id)
        return std::unexpected(SwitchError::Kind::alreadyThere);

    // The quick path trusts the last reading; if the window has moved since, the switch fails
    // verification and finishSwitch drops the entry.
    if (const auto known = windowForSpace(space.id); known && m_placed.contains(space.id.raw)) {
        m_host->activateWindow(*known);
        return EngineKind::helperWindow;
    }
    const qint64 window = helperWindow(space.id, display);
    const auto id = windowId(window);
    bool onTarget = m_placed.contains(space.id.raw);
    if (!onTarget && id) {
        const QList<quint64> spaces = m_host->spacesForWindow(*id);
        // Being on the target among others is enough to activate the window, but only an exact
        // match is remembered: listed on 3 and 5, it serves a switch to 5 and is read again next
        // time.
        onTarget = spaces.contains(space.id.raw);
        if (spaces == QList<quint64>{space.id.raw})
            m_placed.insert(space.id.raw);
    }
    if (onTarget) {
        m_host->activateWindow(window);
        return EngineKind::helperWindow;
    }
    // Reached when the helper window could not be confirmed on the target, for example because it
    // has no usable id.
    if (target->kind == SpaceKind::fullscreen && target->fullscreenOwner
        && m_host->isApplicationRunning(target->fullscreenOwner->pid)) {
        m_host->activateApplication(target->fullscreenOwner->pid);
        return EngineKind::fullscreenActivation;
    }
    return std::unexpected(SwitchError::Kind::engineUnavailable);
}

void HelperWindowEngine::switchTo(const Space &space, const DisplayId &display, const SpaceSnapshot &snapshot,
                                  SwitchCompletion done, CancelToken cancel)
{
    // Taken before present, so the reported duration includes pinning and activation.
    const double start = m_runtime.clock->now();
    const auto presented = present(space, display, snapshot);
    if (!presented) {
        // Completions always arrive later on the main thread, never inside the call.
        m_runtime.runOnMainThread([done = std::move(done), error = presented.error()] { done(std::unexpected(error)); });
        return;
    }
    finishSwitch(space, display, *presented, start, std::move(done), std::move(cancel));
}

void HelperWindowEngine::finishSwitch(const Space &space, const DisplayId &display, EngineKind presentedWith,
                                      double startedAt, SwitchCompletion done, CancelToken cancel)
{
    const SwitchVerifier::Config config{switchInitialWait, verify.pollInterval, switchMaxPolls};
    // The callback may touch members only while this has not expired. The runtime is copied for
    // the same reason, as the duration is still needed once the engine is gone.
    std::weak_ptr<int> alive = m_lifetime;
    const SwitchRuntime runtime = m_runtime;
    SwitchVerifier::verify(
        space.id, display, m_provider, config, m_runtime,
        [this, alive, space = space.id, display, presentedWith, startedAt, runtime, done = std::move(done)](bool landed) {
            if (!alive.expired() && !landed)
                m_placed.erase(space.raw); // read it again next time
            // Focus is handed back even when the switch did not land, because the helper window
            // was activated either way, and before done is called.
            if (!alive.expired() && presentedWith == EngineKind::helperWindow && handsFocusBack)
                handFocusBack(display.uuid);
            if (!landed) {
                done(std::unexpected(SwitchError::notLanded(1)));
                return;
            }
            done(SwitchResult{true, presentedWith, 1, runtime.clock->now() - startedAt});
        },
        cancel);
}

bool HelperWindowEngine::windowCentreIsOnDisplayFrame(const QRectF &bounds, const QRectF &frame,
                                                      double primaryScreenHeight)
{
    // Flips the bottom-left frame into the top-left coordinates of the window bounds. With a
    // primary height of 1080, a 900-high display whose frame starts at 1080 gets the top 1080 -
    // 1980 = -900 and covers -900 up to, but not including, 0.
    const QRectF topLeftFrame(frame.left(), primaryScreenHeight - (frame.top() + frame.height()), frame.width(),
                              frame.height());
    const QPointF centre = bounds.center();
    // Half-open, as a screen frame contains its top-left edge but not the far ones.
    return centre.x() >= topLeftFrame.left() && centre.x() < topLeftFrame.left() + topLeftFrame.width()
        && centre.y() >= topLeftFrame.top() && centre.y() < topLeftFrame.top() + topLeftFrame.height();
}

void HelperWindowEngine::handFocusBack(const QString &displayUuid)
{
    const qint32 ownPid = m_host->ownPid();
    const std::optional<QRectF> frame = m_host->screenFrame(displayUuid);
    const double firstScreenHeight = m_host->firstScreenHeight();
    if (const auto windows = m_host->onScreenWindows()) {
        // The list runs front to back, so the first match is the frontmost ordinary window.
        // Without a frame for the display, windows of every display qualify.
        for (const OnScreenWindow &window : *windows) {
            if (window.layer != 0 || window.ownerPid == ownPid || !window.bounds)
                continue;
            if (frame && !windowCentreIsOnDisplayFrame(*window.bounds, *frame, firstScreenHeight))
                continue;
            if (!m_host->isRegularApplication(window.ownerPid))
                continue;
            m_host->activateApplication(window.ownerPid);
            return;
        }
    }
    m_host->activateFileManager();
}

} // namespace vorlune
