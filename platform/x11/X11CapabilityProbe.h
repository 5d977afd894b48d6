#pragma once

#include "core/spaces/CapabilityProbe.h"

#include <QByteArray>
#include <QString>

namespace vorlune::x11 {

// Capabilities of this X session and computer, asked at each call.
class X11CapabilityProbe : public CapabilityProbe {
public:
    explicit X11CapabilityProbe(QByteArray displayName = {}, QString soundDeviceFolder = QStringLiteral("/dev/snd"),
                                QString speechModelFolder = QStringLiteral("/usr/share/pocketsphinx/model/en-us/en-us"));

    // XTest to send input and XInput 2 to read it.
    bool hasInputControl() override;
    bool hasWindowCapture() override;
    std::optional<bool> hasAudioInput() override;
    bool hasSpeechModel() override;

private:
    bool hasExtensions(std::initializer_list<const char *> names);

    QByteArray m_displayName;
    QString m_soundDeviceFolder;
    QString m_speechModelFolder;
};

} // namespace vorlune::x11
