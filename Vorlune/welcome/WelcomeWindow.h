#pragma once

#include "core/tour/Capability.h"

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace vorlune {
class DesktopCatalog;
}

namespace vorlune::app {

class AppSettings;
class CapabilitiesStep;
class FeaturesStep;
class GlobalShortcuts;
class NamingStep;

// The first-run guide: what Vorlune does, naming the desktops, what it needs
// from this computer, and the two main shortcuts, one step at a time. Closing
// it in any way completes onboarding, but quitting Vorlune while it is open
// leaves it for the next start; leaving it with Done also runs `onFinish`
// (the start of the tour). Built once and kept: it comes back at the step where
// the user left it.
class WelcomeWindow : public QWidget {
    Q_OBJECT
public:
    // What the window needs besides the preferences and the catalog.
    struct Services {
        // None: the last step shows no shortcut recorders.
        GlobalShortcuts *shortcuts = nullptr;
        // How the Board opens, as the tray menu says it.
        std::function<QString()> boardShortcut;
        // Whether this computer has what a feature needs.
        std::function<bool(Capability)> isAvailable;
        // Asks the window manager, each time the window is about to be mapped, for a
        // window it moves and closes but neither minimises nor maximises (the guide
        // stays until it is closed); none asks nothing, as outside an X11 session.
        std::function<void(QWidget &window)> prepareToMap;
    };

    WelcomeWindow(AppSettings &settings, DesktopCatalog &catalog, Services services, QWidget *parent = nullptr);

    // Shows the window, or brings it forward, with the keyboard focus.
    void present();
    // Done: closes the window, which then runs `onFinish`.
    void finish();

    int step() const { return m_step; }
    QLabel *counter() const { return m_counter; }
    QLabel *subtitle() const { return m_subtitle; }
    QPushButton *backButton() const { return m_back; }
    QPushButton *mainButton() const { return m_main; }
    CapabilitiesStep &capabilities() const { return *m_capabilities; }
    NamingStep &naming() const { return *m_naming; }
    FeaturesStep &features() const { return *m_features; }

    std::function<void()> onFinish;

    static constexpr int stepCount = 4;
    static constexpr QSize windowSize{620, 560};

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setStep(int step);
    void advance();

    AppSettings &m_settings;
    std::function<void(QWidget &window)> m_prepareToMap;
    int m_step = 0;
    bool m_finishRequested = false;
    bool m_quitting = false;
    bool m_placed = false;
    QLabel *m_counter = nullptr;
    QLabel *m_subtitle = nullptr;
    QStackedWidget *m_pages = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_main = nullptr;
    FeaturesStep *m_features = nullptr;
    NamingStep *m_naming = nullptr;
    CapabilitiesStep *m_capabilities = nullptr;
};

} // namespace vorlune::app
