#pragma once

#include "Vorlune/widgets/CompositorCheck.h"
#include "core/common/Clock.h"
#include "core/voice/VoiceHUD.h"
#include "core/voice/VoiceStatus.h"

#include <QList>
#include <QObject>
#include <functional>
#include <memory>

namespace vorlune::app {

class VoicePanelView;

// What the voice panel shows; the view redraws on changed().
class VoicePanelModel : public QObject {
    Q_OBJECT

public:
    static constexpr int barCount = 24;

    VoiceStatus status;
    QString transcript;
    float level = 0;
    // Oldest first, always barCount entries.
    QList<float> levels = QList<float>(barCount, 0.0F);

signals:
    void changed();
};

// The voice panel as the coordinator drives it. While the panel is up, Escape
// cancels and, while desktops are offered, 1 to 3 pick one. While it listens or
// offers desktops it grabs the keyboard, so those keys reach it from any window.
class VoicePanelController final : public QObject, public VoiceHUD {
    Q_OBJECT

public:
    // `compositor` is handed to the panel when it is first shown.
    explicit VoicePanelController(std::shared_ptr<Clock> clock = Clock::system(), CompositorCheck compositor = {},
                                  QObject *parent = nullptr);
    ~VoicePanelController() override;

    void show() override;
    void update(const VoiceStatus &status, const QString &transcript, float level) override;
    void hide(double afterSeconds) override;

    VoicePanelModel &model() { return m_model; }
    // Null until the first show().
    VoicePanelView *panel() const { return m_panel; }
    bool isPanelVisible() const;
    bool isKeyMonitorInstalled() const { return m_keyMonitor; }
    bool wantsKeyboard() const;

    std::function<void()> onCancel;
    std::function<void(int)> onPick;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void installKeyMonitor();
    void removeKeyMonitor();
    void updateKeyboardGrab();

    // Tries to grab the keyboard while another grab holds it, for about two seconds.
    static constexpr int grabAttempts = 20;
    static constexpr double grabRetrySeconds = 0.1;

    VoicePanelModel m_model;
    std::shared_ptr<Clock> m_clock;
    CompositorCheck m_compositor;
    VoicePanelView *m_panel = nullptr;
    std::unique_ptr<ScheduledCall> m_hideTask;
    bool m_keyMonitor = false;
    bool m_keyboardGrabbed = false;
    int m_grabAttempts = 0;
    std::unique_ptr<ScheduledCall> m_grabRetry;
};

} // namespace vorlune::app
