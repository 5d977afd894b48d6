/*
 * Builds the user's sentence from the kind of error and, for four of the six kinds, its payload.
 */
#include "core/voice/SpeechError.h"

namespace vorlune {

QString SpeechError::description() const
{
    // The payload goes in unchanged, a language name or a detail by kind. An empty one leaves a
    // gap in the sentence.
    const QString &x = m_payload;
    switch (m_kind) {
    case Kind::recognizerUnavailable:
        return QStringLiteral("Speech recognition is not available for ") + x + QStringLiteral(" right now.");
    case Kind::onDeviceUnavailable:
        return QStringLiteral("On-device recognition for ") + x
            + QStringLiteral(
                " is not installed. Install the package pocketsphinx-en-us from your distribution. Vorlune never "
                "uses the network for speech.");
    case Kind::audioEngine:
        return QStringLiteral("Audio problem: ") + x;
    case Kind::recognition:
        return QStringLiteral("Recognition problem: ") + x;
    // This kind and the next have fixed sentences and ignore the payload.
    case Kind::noInputDevice:
        return QStringLiteral("No microphone is available. Connect one; if it is connected, check that the sound "
                              "server (PipeWire or PulseAudio) is running.");
    case Kind::unsupportedOS:
        return QStringLiteral("This Linux build does not support Vorlune.");
    }
    // Only a value outside the enum gets here, as each kind returns above.
    return {};
}

} // namespace vorlune
