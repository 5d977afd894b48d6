#include "Vorlune/state/UpdateController.h"

#include <QAction>

namespace vorlune::app {

namespace {
const char *const checkActionMarker = "vorluneCheckForUpdates";
}

UpdateController::UpdateController(QObject *parent)
    : QObject(parent)
{
}

QString UpdateController::unavailableReason()
{
    return QStringLiteral("Vorlune is updated by your distribution's package manager.");
}

QString UpdateController::checkActionTitle()
{
    return QStringLiteral("Check for Updates…");
}

void UpdateController::checkForUpdates()
{
    // No updater exists to ask, and canCheckForUpdates never turns true: the
    // action that would call this is disabled and its tip says where updates come from.
}

QAction *UpdateController::makeCheckAction(QObject *parent)
{
    auto *action = new QAction(checkActionTitle(), parent);
    action->setProperty(checkActionMarker, true);
    action->setToolTip(unavailableReason());
    action->setEnabled(m_canCheckForUpdates);
    connect(action, &QAction::triggered, this, &UpdateController::checkForUpdates);
    connect(this, &UpdateController::canCheckForUpdatesChanged, action, &QAction::setEnabled);
    return action;
}

bool UpdateController::validateMenuItem(const QAction *action) const
{
    if (action && action->property(checkActionMarker).toBool())
        return m_canCheckForUpdates;
    return true;
}

} // namespace vorlune::app

#include "moc_UpdateController.cpp"
