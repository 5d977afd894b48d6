/*
 * Keeps the key grabs in step with the stored shortcuts. A name listens while it has a handler, is
 * not disabled and has a combination stored; listen() and unlisten() update m_grabbed when one of
 * these changes. Storing goes to the settings alone, whose valueChanged signal leads back through
 * settingChanged() to listen(). Several names may share one combination: it is grabbed once, and
 * pressed() runs the handlers of all of them. A combination that cannot be grabbed leaves its
 * reason in m_unavailable.
 */
#include "Vorlune/input/GlobalShortcuts.h"

#include "Vorlune/state/AppSettings.h"
#include "Vorlune/state/ShortcutNames.h"
#include "Vorlune/state/StoredShortcuts.h"
#include "Vorlune/state/SystemLog.h"
#include "Vorlune/widgets/WindowActivation.h"
#include "core/common/KeyGrabber.h"
#include "core/common/KeyNames.h"
#include "platform/keys/X11KeyNames.h"

#include <algorithm>

namespace vorlune::app {

GlobalShortcuts::GlobalShortcuts(AppSettings &settings, KeyGrabber *grabber, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_grabber(grabber)
{
    connect(&settings, &AppSettings::valueChanged, this, &GlobalShortcuts::settingChanged);
    if (m_grabber)
        connect(m_grabber, &KeyGrabber::pressed, this, &GlobalShortcuts::pressed);
}

GlobalShortcuts::~GlobalShortcuts()
{
    if (m_grabber) {
        // keys() returns a copy, which matters because unlisten() removes entries from m_grabbed
        // during the loop.
        for (const QString &name : m_grabbed.keys())
            unlisten(name);
    }
}

void GlobalShortcuts::makeName(const QString &name, std::optional<KeyCombination> defaultCombination)
{
    // A value already stored wins, so calling this at each start does not undo the user's choice.
    if (defaultCombination && !m_settings.contains(StoredShortcuts::storageKey(name)))
        StoredShortcuts::store(m_settings, name, defaultCombination);
}

std::optional<KeyCombination> GlobalShortcuts::combination(const QString &name) const
{
    return StoredShortcuts::combination(m_settings, name);
}

void GlobalShortcuts::setCombination(const QString &name, std::optional<KeyCombination> combination)
{
    StoredShortcuts::store(m_settings, name, combination);
}

void GlobalShortcuts::onKeyDown(const QString &name, std::function<void()> handler)
{
    m_handlers[name].append(std::move(handler));
    // The handler is kept even while the name is disabled; enable() then starts the listening. For
    // a second handler on the same name, listen() finds the combination in place and returns
    // early.
    if (!m_disabled.contains(name))
        listen(name);
}

void GlobalShortcuts::removeHandlers(const QString &name)
{
    // With its handlers gone the name is also ignored by settingChanged(), so a later change of
    // its combination does not grab it again.
    m_handlers.remove(name);
    unlisten(name);
}

void GlobalShortcuts::reset(const QStringList &names)
{
    for (const QString &name : names) {
        // Names without a default lose their stored value altogether.
        const auto fallback = ShortcutName::defaultCombination(name);
        if (fallback)
            StoredShortcuts::store(m_settings, name, fallback);
        else
            m_settings.remove(StoredShortcuts::storageKey(name));
    }
}

void GlobalShortcuts::disable(const QStringList &names)
{
    for (const QString &name : names) {
        // Handlers and the stored combination stay. Changes made meanwhile are not lost, as
        // listen() reads the combination afresh when the name is enabled.
        m_disabled.insert(name);
        unlisten(name);
    }
}

void GlobalShortcuts::enable(const QStringList &names)
{
    for (const QString &name : names) {
        m_disabled.remove(name);
        if (m_handlers.contains(name))
            listen(name);
    }
}

bool GlobalShortcuts::isListening(const QString &name) const
{
    return m_grabbed.contains(name);
}

std::optional<QString> GlobalShortcuts::unavailableReason(const QString &name) const
{
    const auto found = m_unavailable.constFind(name);
    return found == m_unavailable.constEnd() ? std::nullopt : std::optional<QString>(*found);
}

QString GlobalShortcuts::shownDescription(const QString &name) const
{
    const auto wanted = combination(name);
    if (!wanted)
        return {};
    const QString text = description(*wanted);
    return m_unavailable.contains(name) ? text + QStringLiteral(" (unavailable)") : text;
}

QStringList GlobalShortcuts::knownNames() const
{
    // Fixed names come first in their own order, then the other names with handlers, sorted and
    // without repeats.
    QStringList names = ShortcutName::fixed();
    QStringList others;
    for (auto it = m_handlers.cbegin(); it != m_handlers.cend(); ++it) {
        if (!names.contains(it.key()))
            others << it.key();
    }
    others.sort();
    return names + others;
}

void GlobalShortcuts::settingChanged(const QString &key)
{
    const auto name = StoredShortcuts::nameForStorageKey(key);
    if (name && m_handlers.contains(*name) && !m_disabled.contains(*name))
        listen(*name);
}

void GlobalShortcuts::listen(const QString &name)
{
    const auto wanted = combination(name);
    const auto current = m_grabbed.constFind(name);
    // Nothing to do when the same combination is already held; releasing and grabbing it again
    // would only risk losing it.
    if (current != m_grabbed.constEnd() && wanted && *current == *wanted)
        return;
    unlisten(name);
    // The old reason belongs to the old combination, so it goes before the new one is tried.
    // Remembering that there was one lets availabilityChanged be sent when the name recovers or is
    // cleared.
    const bool wasUnavailable = m_unavailable.remove(name) > 0;
    if (!wanted) {
        if (wasUnavailable)
            emit availabilityChanged();
        return;
    }
    // unlisten() has already taken this name out, so a match here belongs to another name, and the
    // grab made for that one serves both.
    const bool alreadyGrabbed = std::any_of(m_grabbed.cbegin(), m_grabbed.cend(),
                                            [&](const KeyCombination &c) { return c == *wanted; });
    if (m_grabber && !alreadyGrabbed) {
        const auto grabbed = m_grabber->grab(*wanted);
        if (!grabbed) {
            SystemLog::write(QStringLiteral("Vorlune shortcuts: %1 for %2 is not available: %3")
                                 .arg(description(*wanted), name, grabbed.error()));
            m_unavailable.insert(name, grabbed.error());
            emit availabilityChanged();
            return;
        }
    }
    // Reached without a grabber too: the name then counts as listening although no key is grabbed.
    m_grabbed.insert(name, *wanted);
    if (wasUnavailable)
        emit availabilityChanged();
}

void GlobalShortcuts::unlisten(const QString &name)
{
    const auto it = m_grabbed.constFind(name);
    if (it == m_grabbed.constEnd())
        return;
    // Copied before the removal, which invalidates the iterator.
    const KeyCombination released = *it;
    m_grabbed.remove(name);
    // Checked after the removal, so the name does not count itself. If two names share a
    // combination, the first to leave keeps the grab and the last one releases it.
    const bool stillUsed = std::any_of(m_grabbed.cbegin(), m_grabbed.cend(),
                                       [&](const KeyCombination &c) { return c == released; });
    if (m_grabber && !stillUsed)
        m_grabber->release(released);
}

void GlobalShortcuts::pressed(KeyCombination combination)
{
    // A question waits for its answer: acting now would leave it behind, out of sight.
    if (bringBackWaitingQuestion())
        return;
    // Names are collected before any handler runs, because a handler may change m_grabbed. Sorting
    // fixes the order in which names that share the combination take their turn.
    QStringList names;
    for (auto it = m_grabbed.cbegin(); it != m_grabbed.cend(); ++it) {
        if (it.value() == combination)
            names << it.key();
    }
    names.sort();
    for (const QString &name : names) {
        // A handler may change the handlers; run the ones present now.
        const auto handlers = m_handlers.value(name);
        for (const auto &handler : handlers)
            handler();
    }
}

QString GlobalShortcuts::description(const KeyCombination &combination)
{
    // Modifiers come first and the key last, joined by plus signs.
    QStringList parts = KeyNames::ofModifiers(combination.modifiers);
    parts << x11::keyName(combination.keysym);
    return parts.join(u'+');
}

} // namespace vorlune::app

#include "moc_GlobalShortcuts.cpp"
