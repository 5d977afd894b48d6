#pragma once

#include "Vorlune/state/DesktopServices.h"
#include "Vorlune/state/SwitchActions.h"
#include "Vorlune/voice/VoicePanelController.h"
#include "core/voice/SpeechError.h"
#include "core/voice/SpeechSession.h"
#include "core/common/Clock.h"
#include "core/voice/VoiceCoordinator.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace vorlune {
class DecoderPool;
class DesktopCatalog;
class LiveSpaceProvider;
class EwmhSupport;
} // namespace vorlune

namespace vorlune::app {

class AppSettings;

// The one listener told after every switch by spoken name.
class VoiceSwitchedSignal final {
public:
    std::function<void()> fire;
};

// Spoken commands for the application: the voice coordinator reaching the
// catalog, the switches and the preferences, and the voice panel.
class VoiceController final : public QObject {
    Q_OBJECT

public:
    struct Services : DesktopServices {
        EwmhSupport &ewmh;
        SwitchActions switches;
        // The recognisers' decoders; they outlive the controller.
        DecoderPool &decoders;
        // Whether the voice panel's corners can stay see-through, asked at each showing.
        CompositorCheck compositor = {};
    };

    struct Options {
        std::shared_ptr<Clock> clock = Clock::system();
        // None: a live microphone session in the preferred language.
        std::function<std::shared_ptr<SpeechSession>()> makeSession;
        // Why no command can be heard now, asked before each one; none when one can
        // (the application's: liveSpeechCheck()).
        std::function<std::optional<SpeechError>()> checkSpeech;
        // Opens the audio input and reads the recogniser's common words once, a while after
        // launch, so the first command starts fast.
        bool warmUp = true;
    };

    VoiceController(Services services, Options options, QObject *parent = nullptr);
    ~VoiceController() override;

    // Whether on-device recognition serves the preferred language and the window
    // manager publishes its desktops. The microphone needs no grant here; a missing
    // input shows as the session's own error.
    static std::function<std::optional<SpeechError>()> liveSpeechCheck(const AppSettings &settings,
                                                                       const EwmhSupport &ewmh);

    VoiceCoordinator &coordinator() { return *m_coordinator; }
    VoicePanelController &hud() { return *m_hud; }
    VoiceSwitchedSignal &switched() { return *m_switched; }

    // Starts listening, or cancels the command in progress.
    void toggle();

private:
    VoiceCoordinator::Seams makeSeams(Options &options);

    std::shared_ptr<VoicePanelController> m_hud;
    std::shared_ptr<VoiceSwitchedSignal> m_switched = std::make_shared<VoiceSwitchedSignal>();
    Services m_services;
    std::unique_ptr<VoiceCoordinator> m_coordinator;
    std::shared_ptr<Clock> m_clock;
    std::unique_ptr<ScheduledCall> m_warmUp;
    std::unique_ptr<ScheduledCall> m_releaseModel;
};

} // namespace vorlune::app
