#pragma once

#include <QString>

namespace vorlune {

// Why listening failed; description() is the sentence shown to the user.
class SpeechError {
public:
    enum class Kind {
        recognizerUnavailable, // payload: the language
        onDeviceUnavailable,   // payload: the language
        audioEngine,           // payload: detail
        recognition,           // payload: detail
        noInputDevice,
        unsupportedOS,
    };

    SpeechError(Kind kind)
        : m_kind(kind)
    {
    } // NOLINT: a case without payload converts implicitly
    static SpeechError recognizerUnavailable(QString language)
    {
        return {Kind::recognizerUnavailable, std::move(language)};
    }
    static SpeechError onDeviceUnavailable(QString language)
    {
        return {Kind::onDeviceUnavailable, std::move(language)};
    }
    static SpeechError audioEngine(QString detail) { return {Kind::audioEngine, std::move(detail)}; }
    static SpeechError recognition(QString detail) { return {Kind::recognition, std::move(detail)}; }

    Kind kind() const { return m_kind; }
    const QString &payload() const { return m_payload; }
    QString description() const;

    bool operator==(const SpeechError &) const = default;

private:
    SpeechError(Kind kind, QString payload)
        : m_kind(kind)
        , m_payload(std::move(payload))
    {
    }

    Kind m_kind;
    QString m_payload;
};

} // namespace vorlune
