/*
 * Builds three ready-made automations for a desktop from the applications it is given. addOpen
 * either appends an action that opens an application or records advice about installing one, so a
 * preset is returned even when applications are missing. The all function looks up this computer's
 * applications, runs the same code and keeps just the automations.
 */
#include "core/automations/AutomationPresets.h"

#include <QUuid>

namespace vorlune::AutomationPresets {

namespace {

// Upper case matches the form that new automation ids have elsewhere; the braces QUuid writes by
// default are left out.
QString freshId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// Opens the application when there is one; otherwise says what to install.
void addOpen(Preset &preset, const std::optional<DesktopEntry> &entry, const QString &what, const QString &package)
{
    if (entry) {
        preset.automation.actions.append(AutomationAction::openApp(entry->id, entry->name));
        return;
    }
    // Quotes the preset's name, so the name must be set before addOpen is called.
    preset.missing.append(QStringLiteral("No %1 was found on this computer. Install one (for example the %2 "
                                         "package), then add \u201C%3\u201D again.")
                              .arg(what, package, preset.automation.name));
}

} // namespace

QList<Preset> forDesktop(const QString &spaceKey, const DefaultApplications &applications)
{
    using A = AutomationAction;
    Preset focus{{freshId(), spaceKey, QStringLiteral("Focus"), QStringLiteral("moon.fill"),
                  AutomationTrigger::onEnter, true, {}},
                 {}};
    // Actions run in the order they are appended, so the terminal comes before the session.
    // Without a terminal the session is the only action.
    addOpen(focus, applications.terminal, QStringLiteral("terminal"), QStringLiteral("xterm"));
    focus.automation.actions.append(A::session(A::SessionOp::start, QStringLiteral("Focus")));

    Preset meeting{{freshId(), spaceKey, QStringLiteral("Meeting"), QStringLiteral("video.fill"),
                    AutomationTrigger::onClick, true, {}},
                   {}};
    // Each call decides by itself: with a browser but no editor, the preset has one action and one
    // piece of advice; with neither, it has no actions and two.
    addOpen(meeting, applications.webBrowser, QStringLiteral("web browser"), QStringLiteral("firefox-esr"));
    addOpen(meeting, applications.textEditor, QStringLiteral("text editor"), QStringLiteral("mousepad"));

    Preset pause{{freshId(), spaceKey, QStringLiteral("Break"), QStringLiteral("cup.and.saucer.fill"),
                  AutomationTrigger::onClick, true, {A::pomodoro(25, 5)}},
                 {}};
    return {focus, meeting, pause};
}

QList<Automation> all(const QString &spaceKey)
{
    QList<Automation> automations;
    for (const Preset &preset : forDesktop(spaceKey, DefaultApplications::onThisComputer()))
        automations.append(preset.automation);
    return automations;
}

} // namespace vorlune::AutomationPresets
