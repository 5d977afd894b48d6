#pragma once

#include "Vorlune/widgets/PermissionRow.h"
#include "Vorlune/widgets/SettingsSection.h"
#include "Vorlune/widgets/SettingsPane.h"
#include "core/voice/SpeechAvailability.h"

#include <QList>
#include <QLocale>
#include <functional>

class QComboBox;
class QPushButton;

namespace vorlune {
class Permissions;
}

namespace vorlune::app {

class PermissionRow;
class SettingsSection;
class ShortcutRecorder;

// The Voice pane of the settings window: the language commands are recognised in
// (the installed speech models, or automatic), whether recognition is ready and what
// to install when it is not, what this computer offers (a microphone, the model),
// the Listen shortcut, and a button to try a command now.
class VoicePane : public SettingsPane {
    Q_OBJECT
public:
    struct Services {
        // None: the shortcut row is left out.
        GlobalShortcuts *shortcuts = nullptr;
        // None: every capability counts as missing.
        Permissions *permissions = nullptr;
        // Starts a spoken command, or cancels the one in progress; none: the button does nothing.
        std::function<void()> tryListening;
        // Whether the window manager offers the desktop functions Vorlune needs.
        bool windowManagerSupported = true;
        QString modelRoot = SpeechModel::defaultRoot;
    };

    VoicePane(AppSettings &settings, Services services, QWidget *parent = nullptr);

    void sync() override;

    QComboBox *language() const { return m_language; }
    PermissionRow *readiness() const { return m_readiness; }
    PermissionRow *microphoneRow() const { return m_microphone; }
    PermissionRow *speechModelRow() const { return m_model; }
    QPushButton *tryItNow() const { return m_tryItNow; }
    ShortcutRecorder *listenRecorder() const { return m_recorder; }
    const SpeechAvailability::State &availability() const { return m_availability; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Lists the installed models again and works out the availability.
    void refresh();

    Services m_services;
    QList<QLocale> m_locales;
    SpeechAvailability::State m_availability;

    QList<SettingsSection *> m_sections;
    QComboBox *m_language = nullptr;
    QWidget *m_readinessSlot = nullptr;
    PermissionRow *m_readiness = nullptr;
    QWidget *m_capabilitySlot = nullptr;
    PermissionRow *m_microphone = nullptr;
    PermissionRow *m_model = nullptr;
    QPushButton *m_tryItNow = nullptr;
    ShortcutRecorder *m_recorder = nullptr;
};

} // namespace vorlune::app
