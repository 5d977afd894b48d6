#pragma once

#include "core/voice/SpeechError.h"
#include "core/voice/SpeechModel.h"

#include <QLocale>
#include <QString>
#include <optional>

namespace vorlune {

// The choice of the recognition language and whether recognition on this
// computer is possible for it. Free of state; main thread.
namespace SpeechAvailability {

struct State {
    enum class Kind { recognizerUnavailable, onDeviceUnavailable, available, unsupportedOS };

    Kind kind = Kind::available;
    // The language name of the two unavailable cases.
    QString language;

    static State recognizerUnavailable(QString language) { return {Kind::recognizerUnavailable, std::move(language)}; }
    static State onDeviceUnavailable(QString language) { return {Kind::onDeviceUnavailable, std::move(language)}; }
    static State available() { return {}; }
    static State unsupportedOS() { return {Kind::unsupportedOS, {}}; }

    bool operator==(const State &) const = default;
};

// The preferred locale unchanged; else the current one when its model is
// installed; else en-US.
QLocale locale(const std::optional<QLocale> &preferred, const QLocale &current = QLocale::system(),
    const QString &modelRoot = SpeechModel::defaultRoot);

// windowManagerSupported: the window manager offers the desktop functions Vorlune needs.
State check(const QLocale &locale, bool windowManagerSupported, const QString &modelRoot = SpeechModel::defaultRoot);

// The error of the same name; none when available.
std::optional<SpeechError> error(const State &state);

// The sentence that tells the user where recognition stands, naming what to
// install when the model is missing.
QString message(const State &state);

// The locale's name of its own language, else its identifier ("en-US").
QString languageName(const QLocale &locale);

} // namespace SpeechAvailability

} // namespace vorlune
