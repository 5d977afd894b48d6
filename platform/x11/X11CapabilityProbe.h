#pragma once

#include "core/common/Clock.h"
#include "core/spaces/CapabilityProbe.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace vorlune {
class AudioInputWatch;
}

namespace vorlune::x11 {

// Capabilities of this X session and computer, asked at each call; whether ALSA
// can capture is asked in the background (AudioInputWatch).
class X11CapabilityProbe : public CapabilityProbe {
public:
    explicit X11CapabilityProbe(QByteArray displayName = {}, QString soundDeviceFolder = QStringLiteral("/dev/snd"),
                                QString speechModelFolder = QStringLiteral("/usr/share/pocketsphinx/model/en-us/en-us"),
                                std::shared_ptr<Clock> clock = Clock::system(), std::function<bool()> alsaCheck = {});
    ~X11CapabilityProbe() override;

    // XTest to send input and XInput 2 to read it.
    bool hasInputControl() override;
    bool hasWindowCapture() override;
    // A capture device file of a sound card answers at once; else ALSA's last answer,
    // none before its first.
    std::optional<bool> hasAudioInput() override;
    bool hasSpeechModel() override;

    AudioInputWatch &audioInputWatch() { return *m_audioInput; }

private:
    bool hasExtensions(std::initializer_list<const char *> names);

    QByteArray m_displayName;
    QString m_soundDeviceFolder;
    QString m_speechModelFolder;
    std::unique_ptr<AudioInputWatch> m_audioInput;
};

} // namespace vorlune::x11
