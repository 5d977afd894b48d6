/*
 * Chooses a recognition locale and reports whether it can be used, based on the model found under
 * modelRoot. check() yields a State, which error() turns into a SpeechError and message() into a
 * sentence. The language name is put into the State by check(), so the other two need no locale.
 */
#include "core/voice/SpeechAvailability.h"

namespace vorlune {

QLocale SpeechAvailability::locale(
    const std::optional<QLocale> &preferred, const QLocale &current, const QString &modelRoot)
{
    // Returned even when no model is installed for it; check() then tells what is missing.
    if (preferred)
        return *preferred;
    const auto model = SpeechModel::forLocale(current, modelRoot);
    if (model && model->isInstalled())
        return current;
    // A German system without an installed model ends up here with en_US, whose own model is not
    // checked at this point.
    return QLocale(QStringLiteral("en_US"));
}

SpeechAvailability::State SpeechAvailability::check(
    const QLocale &locale, bool windowManagerSupported, const QString &modelRoot)
{
    // This comes before the model lookup, so an unsupported window manager is reported whatever
    // the language.
    if (!windowManagerSupported)
        return State::unsupportedOS();
    const QString name = languageName(locale);
    const auto model = SpeechModel::forLocale(locale, modelRoot);
    if (!model)
        return State::recognizerUnavailable(name);
    // A locale no model serves was dealt with above; here the model is known, and only its
    // installation decides.
    return model->isInstalled() ? State::available() : State::onDeviceUnavailable(name);
}

std::optional<SpeechError> SpeechAvailability::error(const State &state)
{
    switch (state.kind) {
    case State::Kind::recognizerUnavailable:
        return SpeechError::recognizerUnavailable(state.language);
    case State::Kind::onDeviceUnavailable:
        return SpeechError::onDeviceUnavailable(state.language);
    case State::Kind::unsupportedOS:
        return SpeechError(SpeechError::Kind::unsupportedOS);
    case State::Kind::available:
        break;
    }
    // Reached for the available state, which has no error to report.
    return std::nullopt;
}

QString SpeechAvailability::message(const State &state)
{
    const QString &x = state.language;
    switch (state.kind) {
    case State::Kind::recognizerUnavailable:
        return QStringLiteral("Speech recognition is unavailable for ") + x + QStringLiteral(".");
    case State::Kind::onDeviceUnavailable:
        return QStringLiteral("On-device recognition for ") + x
            + QStringLiteral(" is not installed. Install the pocketsphinx-en-us package.");
    case State::Kind::available:
        return QStringLiteral("On-device recognition is ready.");
    case State::Kind::unsupportedOS:
        return QStringLiteral("This window manager does not expose the desktop APIs Vorlune needs.");
    }
    return {};
}

QString SpeechAvailability::languageName(const QLocale &locale)
{
    const QString identifier = locale.name().replace(QLatin1Char('_'), QLatin1Char('-'));
    QString name = locale.nativeLanguageName();
    // The C locale stands for no real language, so it is shown by its identifier, as is a language
    // without a native name.
    if (name.isEmpty() || locale.language() == QLocale::C)
        return identifier;
    const QString territory = locale.nativeTerritoryName();
    // German in Germany gives "Deutsch (Deutschland)"; without a territory name the brackets are
    // left out.
    if (!territory.isEmpty())
        name += QStringLiteral(" (") + territory + QLatin1Char(')');
    return name;
}

} // namespace vorlune
