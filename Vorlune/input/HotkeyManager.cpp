/*
 * Routes keyboard triggers to the Board and to desktop switches. start() gives GlobalShortcuts a
 * handler for each fixed name and queues the first setup of the modifier tap and the overview key.
 * Both of those, like the quick switcher shortcut, end in boardShortcutPressed(), which decides
 * between toggling the Board and jumping back. Changes in the settings or the catalog run the
 * matching configure or sync step again, and each step works from the current values rather than
 * from the change. Callbacks handed to other objects hold a QPointer, so one that runs after the
 * manager is gone does nothing.
 */
#include "Vorlune/input/HotkeyManager.h"

#include "Vorlune/state/AppSettings.h"
#include "Vorlune/input/GlobalShortcuts.h"
#include "Vorlune/state/ShortcutNames.h"
#include "Vorlune/state/StoredShortcuts.h"
#include "Vorlune/state/SystemLog.h"
#include "Vorlune/widgets/Toast.h"
#include "core/catalog/DesktopCatalog.h"
#include "core/common/InputMonitor.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <chrono>

namespace vorlune::app {

namespace {

// A QSet has no dependable order; sorting makes registration and the batch calls run in the same
// order each time.
QStringList sorted(const QSet<QString> &keys)
{
    QStringList list(keys.cbegin(), keys.cend());
    list.sort();
    return list;
}

} // namespace

HotkeyManager::HotkeyManager(Services services, InputMonitor *input, std::shared_ptr<Clock> clock, QObject *parent)
    : QObject(parent)
    , m_settings(services.settings)
    , m_catalog(services.catalog)
    , m_shortcuts(services.shortcuts)
    , m_switches(std::move(services.switches))
    , m_input(input)
    , m_clock(clock ? std::move(clock) : Clock::system())
{
}

HotkeyManager::~HotkeyManager()
{
    if (m_modifierTap)
        m_modifierTap->stop();
    if (m_overviewKeyTap)
        m_overviewKeyTap->stop();
}

void HotkeyManager::start()
{
    // A second run would connect the settings again and add a second handler to every fixed name,
    // so one press would act twice.
    if (m_started)
        return;
    m_started = true;
    AppSettings &settings = m_settings;

    // Queued, like every later change: the first configuration happens after start() returns.
    const auto retap = [this] {
        // Reads both settings when it runs, not when they change: if chord and switch change
        // together, both queued runs see the final pair.
        configureModifierTap(m_settings.boardChord(), m_settings.boardModifierTap());
    };
    connect(&settings, &AppSettings::boardChordChanged, this, retap, Qt::QueuedConnection);
    connect(&settings, &AppSettings::boardModifierTapChanged, this, retap, Qt::QueuedConnection);
    QTimer::singleShot(0, this, retap);

    const auto rekey = [this] { configureOverviewKeyTap(m_settings.boardOverviewKey()); };
    connect(&settings, &AppSettings::boardOverviewKeyChanged, this, rekey, Qt::QueuedConnection);
    QTimer::singleShot(0, this, rekey);

    // Defaults go in before the handlers, because the first handler of a name starts listening to
    // whatever combination is stored by then.
    for (const QString &name : ShortcutName::fixed())
        m_shortcuts.makeName(name, ShortcutName::defaultCombination(name));
    // The handlers stay in m_shortcuts, which this object does not own, so each checks that the
    // manager is still there.
    QPointer<HotkeyManager> self = this;
    m_shortcuts.onKeyDown(ShortcutName::voiceListen, [self] {
        if (!self)
            return;
        if (self->onVoiceListen)
            self->onVoiceListen();
        else
            self->toast(QStringLiteral("Voice control arrives in a later build."));
    });
    m_shortcuts.onKeyDown(ShortcutName::quickSwitcher, [self] {
        if (self)
            self->boardShortcutPressed();
    });
    m_shortcuts.onKeyDown(ShortcutName::jumpBack, [self] {
        if (self)
            self->jumpBack();
    });
    m_shortcuts.onKeyDown(ShortcutName::notesToggleDock, [self] {
        if (self && self->onNotesToggleDock)
            self->onNotesToggleDock();
    });
    m_shortcuts.onKeyDown(ShortcutName::notesShow, [self] {
        if (self && self->onNotesShow)
            self->onNotesShow();
    });

    // A combination recorded for a present desktop without a record is kept by
    // giving it a record without a name, so the shortcut answers.
    const QString desktopPrefix = StoredShortcuts::storageKey(desktopShortcutName(QString()));
    connect(&m_settings, &AppSettings::valueChanged, this, [this, desktopPrefix](const QString &settingKey) {
        if (!settingKey.startsWith(desktopPrefix))
            return;
        // The prefix was built from an empty desktop key, so what follows it in the setting's name
        // is the desktop's own key.
        const QString key = settingKey.mid(desktopPrefix.size());
        if (m_shortcuts.combination(desktopShortcutName(key)))
            m_catalog.ensureRecordOfPresent(key);
    });

    const auto resync = [this] { syncDesktopShortcuts(); };
    connect(&m_catalog, &DesktopCatalog::displaysChanged, this, resync, Qt::QueuedConnection);
    QTimer::singleShot(0, this, resync);
    // This direct run registers the desktops already known before start() returns; the queued one
    // repeats it without adding handlers, as registered keys are skipped.
    syncDesktopShortcuts();
}

void HotkeyManager::accessibilityGranted()
{
    // A tap that already holds its key is left alone: OverviewKey::start() would release the key
    // and grab it again.
    if (m_settings.boardOverviewKey() && m_overviewKeyTap && !m_overviewKeyTap->hasEventTap())
        m_overviewKeyTap->start();
}

// The first press acts at once instead of waiting for a second, so a double press has to take it
// back. With the Board hidden, a press at 10.0 opens it; one at 10.2 is within 0.35 seconds, so
// the Board closes and the switch back runs. If the Board was showing, the first press has closed
// it and closeBoard() is called again, so that hook must accept a closed Board.
void HotkeyManager::boardShortcutPressed()
{
    const double now = m_clock->now();
    if (m_lastBoardShortcutPress && now - *m_lastBoardShortcutPress < doublePressWindow) {
        // Forgetting the time makes a third quick press the first of a new pair, not another jump
        // back.
        m_lastBoardShortcutPress.reset();
        if (hasBoard())
            closeBoard();
        jumpBack();
        return;
    }
    m_lastBoardShortcutPress = now;
    if (!hasBoard())
        return;
    if (isBoardVisible()) {
        closeBoard();
        // Told only of a single press that closes the Board, not of the close that precedes a jump
        // back.
        if (onClosedByHotkey)
            onClosedByHotkey();
    } else {
        openBoard();
    }
}

// Brings the desktop shortcuts in line with the catalog. Suppose a, b and c are registered, a has
// a record, b is present without one and c is gone: a is enabled, b loses its combination and is
// disabled, c is disabled but keeps its combination. Keys are not taken out of
// m_registeredDesktopKeys, so when c returns with a record it is enabled again through the handler
// it already has.
void HotkeyManager::syncDesktopShortcuts()
{
    QSet<QString> all;
    QSet<QString> named;
    for (const DisplayDesktops &display : m_catalog.displays()) {
        for (const Desktop &desktop : display.desktops) {
            all.insert(desktop.key);
            if (desktop.hasRecord())
                named.insert(desktop.key);
        }
    }

    QPointer<HotkeyManager> self = this;
    for (const QString &key : sorted(named)) {
        if (m_registeredDesktopKeys.contains(key))
            continue;
        // Once per key: handlers of a name add up, and a second one would ask for the same switch
        // twice.
        m_shortcuts.onKeyDown(desktopShortcutName(key), [self, key] {
            if (self)
                self->desktopShortcutPressed(key);
        });
        m_registeredDesktopKeys.insert(key);
    }

    QStringList unnamed;
    QStringList silenced;
    QStringList answering;
    for (const QString &key : sorted(m_registeredDesktopKeys)) {
        if (named.contains(key)) {
            answering << key;
            continue;
        }
        silenced << key;
        // Present but nameless: the combination goes too. A vanished desktop keeps it for its return.
        if (all.contains(key) && m_shortcuts.combination(desktopShortcutName(key)))
            unnamed << key;
    }
    if (!unnamed.isEmpty())
        m_shortcuts.reset(desktopShortcutNames(unnamed));
    if (!silenced.isEmpty())
        m_shortcuts.disable(desktopShortcutNames(silenced));
    if (!answering.isEmpty())
        m_shortcuts.enable(desktopShortcutNames(answering));
}

ModifierChord HotkeyManager::modifierChord(BoardChord chord)
{
    return {boardChordModifiers(chord), boardChordIsDoubleTap(chord)};
}

bool HotkeyManager::chordCanFire(BoardChord chord)
{
    return canFire(chord);
}

// Builds a new monitor on every change, which also drops a half-finished tap. With the tap
// disabled the monitor still exists but is not started, so modifierTap() is set while its
// isListening() is false.
void HotkeyManager::configureModifierTap(BoardChord chord, bool enabled)
{
    if (m_modifierTap)
        m_modifierTap->stop();
    QPointer<HotkeyManager> self = this;
    m_modifierTap = std::make_unique<ModifierTapMonitor>(
        modifierChord(chord),
        [self] {
            if (self)
                self->boardShortcutPressed();
        },
        m_input, m_clock);
    if (!enabled) {
        // Nothing else reads the session's input through this monitor.
        if (m_input && m_input->isRunning())
            m_input->stop();
        return;
    }
    m_modifierTap->start();
    if (!chordCanFire(chord))
        SystemLog::write(QStringLiteral("Vorlune Board: the %1 tap needs Fn, which never reaches X11; "
                                        "choose another chord")
                             .arg(boardChordRawValue(chord)));
}

void HotkeyManager::configureOverviewKeyTap(bool enabled)
{
    // The old tap goes before a new one is made, so the key it holds is released and can be
    // grabbed again.
    if (m_overviewKeyTap) {
        m_overviewKeyTap->stop();
        m_overviewKeyTap.reset();
    }
    if (!enabled || !makeOverviewKeyTap)
        return;
    QPointer<HotkeyManager> self = this;
    m_overviewKeyTap = makeOverviewKeyTap([self] {
        if (self)
            self->boardShortcutPressed();
    });
    // The factory may return nothing, which leaves the manager without a tap.
    if (m_overviewKeyTap)
        m_overviewKeyTap->start();
}

void HotkeyManager::jumpBack()
{
    QPointer<HotkeyManager> self = this;
    m_switches.switchBack([self](SwitchOutcome outcome) {
        // An outcome that tests true is a success; error() is read only after that check.
        if (!self || outcome)
            return;
        if (outcome.error().is(SwitchError::Kind::targetNotInSnapshot))
            self->toast(QStringLiteral("Nothing to jump back to yet."));
        else
            self->toast(outcome.error().description());
    });
}

void HotkeyManager::desktopShortcutPressed(const QString &key)
{
    QPointer<HotkeyManager> self = this;
    m_switches.switchTo(key, [self](SwitchOutcome outcome) {
        // Asking for the desktop already showing is not worth a message, so that error is dropped
        // with the successes.
        if (!self || outcome || outcome.error().is(SwitchError::Kind::alreadyThere))
            return;
        self->toast(outcome.error().description());
    });
}

void HotkeyManager::toast(const QString &text) const
{
    Toast::showThrough(showToast, text, Toast::standardDuration);
}

} // namespace vorlune::app

#include "moc_HotkeyManager.cpp"
