#pragma once

#include "Vorlune/widgets/SettingsPane.h"

#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;

namespace vorlune::app {

class AppSettings;
class ToggleSwitch;
class UpdateSettingsSection;
struct SettingsServices;

// "Version (build)", as "0.1.0 (412)"; "?" for either when it is not known.
QString versionText(const std::optional<QString> &version, const std::optional<QString> &build);

// The options that belong to no feature: launch at login, the welcome guide and
// the tour again, updates, and what this program is.
class GeneralPane : public SettingsPane {
    Q_OBJECT
public:
    GeneralPane(AppSettings &settings, const SettingsServices &services, QWidget *parent = nullptr);

    ToggleSwitch *launchAtLogin() const { return m_launchAtLogin; }
    QPushButton *welcomeGuideButton() const { return m_welcomeGuide; }
    QPushButton *tourButton() const { return m_tour; }
    UpdateSettingsSection *updates() const { return m_updates; }
    QLabel *versionLabel() const { return m_version; }

    static inline const QString credits = QStringLiteral(
        "Vorlune uses Qt 6 (LGPL 3), SQLite (public domain), PocketSphinx and its en-us model (BSD 2-Clause), "
        "Flite (BSD-style) and the X.Org libraries Xlib and XCB (MIT/X11).");

    void sync() override;

private:
    ToggleSwitch *m_launchAtLogin = nullptr;
    QPushButton *m_welcomeGuide = nullptr;
    QPushButton *m_tour = nullptr;
    UpdateSettingsSection *m_updates = nullptr;
    QLabel *m_version = nullptr;
};

} // namespace vorlune::app
