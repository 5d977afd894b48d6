/*
 * Builds the settings page for launching at login, replaying the introductions, updates and the
 * program's identity. The constructor lays out the form section by section and ends with sync(),
 * which brings the stored login choice, the update section and the version text up to date. The
 * toggle is bound to a setter of the settings, while the two replay buttons call functions handed
 * in through the services and are hidden when those are absent.
 */
#include "Vorlune/settings/GeneralPane.h"

#include "Vorlune/state/AppSettings.h"
#include "Vorlune/widgets/SettingRow.h"
#include "Vorlune/widgets/SettingsForm.h"
#include "Vorlune/widgets/SecondaryLabel.h"
#include "Vorlune/widgets/SettingsPane.h"
#include "Vorlune/settings/SettingsWindow.h"
#include "Vorlune/widgets/SymbolMark.h"
#include "Vorlune/widgets/ToggleSwitch.h"
#include "Vorlune/settings/UpdateSettingsSection.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vorlune::app {

// Each part falls back on its own: version 1.2.0 without a build gives "1.2.0 (?)", and with
// neither known the text is "? (?)".
QString versionText(const std::optional<QString> &version, const std::optional<QString> &build)
{
    return version.value_or(QStringLiteral("?")) + QStringLiteral(" (") + build.value_or(QStringLiteral("?"))
        + QStringLiteral(")");
}

namespace {

// Turns an empty string into no value, so that versionText() shows its question mark instead of a
// blank.
std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

GeneralPane::GeneralPane(AppSettings &settings, const SettingsServices &services, QWidget *parent)
    : SettingsPane(settings, parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *form = new SettingsForm(this);
    outer->addWidget(form);

    // Startup. An autostart entry needs nobody's approval, so no approval note is ever due.
    SettingsSection *startup = form->addSection(QStringLiteral("Startup"));
    // The toggle is given only the setter. The stored value comes back into it through sync(), so
    // a new control here needs a line there as well.
    m_launchAtLogin = boundToggle(m_settings, QStringLiteral("Launch Vorlune at login"), &AppSettings::setLaunchAtLogin);
    startup->addRow(m_launchAtLogin);

    SettingsSection *start = form->addSection(QStringLiteral("Getting started"));
    auto *buttons = new QWidget;
    auto *buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    m_welcomeGuide = new QPushButton(QStringLiteral("Show the welcome guide again"), buttons);
    m_tour = new QPushButton(QStringLiteral("Show the tour again"), buttons);
    buttonLayout->addWidget(m_welcomeGuide);
    buttonLayout->addWidget(m_tour);
    // Until the welcome window and the tour exist, nothing offers them.
    m_welcomeGuide->setVisible(bool(services.showWelcomeGuide));
    m_tour->setVisible(bool(services.restartTour));
    buttonLayout->addStretch(1);
    start->addRow(new SettingRow(
        QStringLiteral("The tour walks through opening the Board, switching, naming, saying a name and moving a "
                       "window, one step at a time, in a small panel at the top of the screen."),
        buttons));
    // The lambda keeps its own copy of the function, so a later click does not depend on the
    // services reference passed to the constructor.
    connect(m_welcomeGuide, &QPushButton::clicked, this, [show = services.showWelcomeGuide] {
        if (show)
            show();
    });
    connect(m_tour, &QPushButton::clicked, this, [this, restart = services.restartTour] {
        if (!restart)
            return;
        // The completed mark is cleared before the tour restarts, so whatever restart() does
        // already finds the tour recorded as not completed.
        m_settings.setTourCompleted(false);
        restart();
    });

    SettingsSection *updates = form->addSection(QStringLiteral("Updates"));
    m_updates = new UpdateSettingsSection(*updates, services.updates);

    SettingsSection *about = form->addSection(QStringLiteral("About"));
    auto *identity = new QWidget;
    auto *identityLayout = new QHBoxLayout(identity);
    identityLayout->setContentsMargins(0, 0, 0, 0);
    identityLayout->setSpacing(14);
    auto *image = new QLabel(identity);
    // The size is in logical pixels and the ratio picks the matching resolution: at a ratio of 2
    // the icon is asked for at 128 by 128 device pixels and still fills the 64 by 64 label.
    image->setPixmap(applicationIcon().pixmap(QSize(64, 64), devicePixelRatioF()));
    image->setFixedSize(64, 64);
    identityLayout->addWidget(image);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *name = new QLabel(QStringLiteral("Vorlune"), identity);
    QFont nameFont = name->font();
    // Scales the label's own font instead of setting a fixed size, so a 10 point default becomes
    // 14 points.
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.4);
    nameFont.setWeight(QFont::DemiBold);
    name->setFont(nameFont);
    names->addWidget(name);
    names->addWidget(secondaryLabel(QStringLiteral("Name your desktops. Say where you want to go."),
                                    TextStyle::subheadline, identity));
    identityLayout->addLayout(names, 1);
    about->addRow(identity);

    auto *versionRow = new QWidget;
    auto *versionLayout = new QHBoxLayout(versionRow);
    versionLayout->setContentsMargins(0, 0, 0, 0);
    versionLayout->addWidget(new QLabel(QStringLiteral("Version"), versionRow));
    versionLayout->addStretch(1);
    m_version = new QLabel(versionRow);
    QFont digits = m_version->font();
    digits.setStyleHint(QFont::Monospace);
    digits.setFamily(QStringLiteral("monospace"));
    m_version->setFont(digits);
    // Lets the user select and copy the version with the mouse.
    m_version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    versionLayout->addWidget(m_version);
    about->addRow(versionRow);
    about->setFooter(secondaryLabel(credits));
    form->finish();

    // Runs last because sync() uses the toggle, the update section and the version label without
    // checking that they exist.
    sync();
}

void GeneralPane::sync()
{
    showChecked(*m_launchAtLogin, m_settings.launchAtLogin());
    m_updates->sync();
    // The build comes from a dynamic property of the application object. When nobody has set it,
    // the property reads as an empty string and nonEmpty() turns that into "?".
    m_version->setText(versionText(nonEmpty(QCoreApplication::applicationVersion()),
                                   nonEmpty(qApp->property("buildVersion").toString())));
}

} // namespace vorlune::app

#include "moc_GeneralPane.cpp"
