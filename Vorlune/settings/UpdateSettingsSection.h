#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace vorlune::app {

class SettingsSection;
class ToggleSwitch;
class UpdateController;

// The "Updates" section of the General pane: the updater's own options, the time of
// its last check and a check on demand. Vorlune's updater can never check (the
// distribution updates it), so the options stay off and disabled and the section
// says why.
class UpdateSettingsSection : public QObject {
    Q_OBJECT
public:
    // `updates` may be absent; then nothing can check either.
    UpdateSettingsSection(SettingsSection &section, UpdateController *updates);

    ToggleSwitch *automaticChecks() const { return m_automaticChecks; }
    ToggleSwitch *automaticDownloads() const { return m_automaticDownloads; }
    QPushButton *checkNow() const { return m_checkNow; }
    QLabel *lastCheck() const { return m_lastCheck; }
    QLabel *reason() const { return m_reason; }

    void sync();

private:
    UpdateController *m_updates;
    ToggleSwitch *m_automaticChecks = nullptr;
    ToggleSwitch *m_automaticDownloads = nullptr;
    QPushButton *m_checkNow = nullptr;
    QLabel *m_lastCheck = nullptr;
    QLabel *m_reason = nullptr;
};

} // namespace vorlune::app
