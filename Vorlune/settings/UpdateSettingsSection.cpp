/*
 * Fills a section it is given with two switches, a check button and two labels, and matches them
 * to an update controller that may be null. sync() runs at the end of construction and again
 * whenever canCheckForUpdatesChanged is emitted.
 */
#include "Vorlune/settings/UpdateSettingsSection.h"

#include "Vorlune/widgets/SettingsSection.h"
#include "Vorlune/widgets/SecondaryLabel.h"
#include "Vorlune/widgets/ToggleSwitch.h"
#include "Vorlune/state/UpdateController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace vorlune::app {

// The section is also the QObject parent, so this object and its connections go when the section
// goes.
UpdateSettingsSection::UpdateSettingsSection(SettingsSection &section, UpdateController *updates)
    : QObject(&section), m_updates(updates)
{
    m_automaticChecks = new ToggleSwitch(QStringLiteral("Check for updates automatically"));
    m_automaticDownloads = new ToggleSwitch(QStringLiteral("Download and install updates automatically"));
    section.addRow(m_automaticChecks);
    section.addRow(m_automaticDownloads);

    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    m_checkNow = new QPushButton(QStringLiteral("Check Now"), row);
    layout->addWidget(m_checkNow);
    layout->addStretch(1);
    // The updater keeps no date of a last check; without one there never was a check.
    m_lastCheck = secondaryLabel(QStringLiteral("Never checked"), TextStyle::callout, row);
    layout->addWidget(m_lastCheck);
    section.addRow(row);

    m_reason = secondaryLabel(UpdateController::unavailableReason());
    section.setFooter(m_reason);

    // No updater flag can be set here, so the switches cannot be changed.
    m_automaticChecks->setEnabled(false);
    connect(m_checkNow, &QPushButton::clicked, this, [this] {
        if (m_updates)
            m_updates->checkForUpdates();
    });
    if (m_updates)
        connect(m_updates, &UpdateController::canCheckForUpdatesChanged, this, &UpdateSettingsSection::sync);
    sync();
}

void UpdateSettingsSection::sync()
{
    // The null test comes first in each condition, so without a controller both switches show off
    // and the button is disabled.
    const bool checks = m_updates && m_updates->automaticallyChecksForUpdates();
    const bool downloads = m_updates && m_updates->automaticallyDownloadsUpdates();
    m_automaticChecks->setChecked(checks);
    m_automaticDownloads->setChecked(downloads);
    // The constructor does not disable this switch itself; it relies on its closing call to sync()
    // to do so.
    m_automaticDownloads->setEnabled(false);
    m_checkNow->setEnabled(m_updates && m_updates->canCheckForUpdates());
}

} // namespace vorlune::app

#include "moc_UpdateSettingsSection.cpp"
