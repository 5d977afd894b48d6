#include "Vorlune/widgets/SettingsPane.h"

#include "Vorlune/state/AppSettings.h"
#include "Vorlune/widgets/WindowActivation.h"

#include <QApplication>

namespace vorlune::app {

bool isBeingEdited(const QWidget *widget)
{
    const QWidget *focus = QApplication::focusWidget();
    return widget && ((focus && (focus == widget || widget->isAncestorOf(focus))) || questionWaitsIn(*widget));
}

SettingsPane::SettingsPane(AppSettings &settings, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_refresh(*this, [this] { sync(); })
{
    connect(&m_settings, &AppSettings::objectWillChange, this, &SettingsPane::scheduleSync);
}

void SettingsPane::scheduleSync()
{
    // The settings announce a change before they store it: read them once it is stored.
    m_refresh.request();
}

} // namespace vorlune::app

#include "moc_SettingsPane.cpp"
