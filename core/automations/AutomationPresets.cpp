#include "core/automations/AutomationPresets.h"

#include <QUuid>

namespace vorlune::AutomationPresets {

namespace {

QString freshId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

} // namespace

QList<Automation> all(const QString &spaceKey)
{
    using A = AutomationAction;
    return {
        Automation{freshId(), spaceKey, QStringLiteral("Focus"), QStringLiteral("moon.fill"),
                   AutomationTrigger::onEnter, true,
                   {A::runShortcut(QStringLiteral("Set Focus")), A::session(A::SessionOp::start, QStringLiteral("Focus"))}},
        Automation{freshId(), spaceKey, QStringLiteral("Meeting"), QStringLiteral("video.fill"),
                   AutomationTrigger::onClick, true,
                   {A::openApp(QStringLiteral("us.zoom.xos"), QStringLiteral("Zoom")),
                    A::openApp(QStringLiteral("com.apple.Notes"), QStringLiteral("Notes"))}},
        Automation{freshId(), spaceKey, QStringLiteral("Break"), QStringLiteral("cup.and.saucer.fill"),
                   AutomationTrigger::onClick, true, {A::pomodoro(25, 5)}},
    };
}

} // namespace vorlune::AutomationPresets
