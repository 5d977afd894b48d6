#include "core/catalog/NameRules.h"

#include "core/catalog/Normalizer.h"
#include "core/catalog/UnicodeText.h"
#include "core/catalog/VoiceCommand.h"

namespace vorlune::NameRules {

const QSet<QString> &reservedWords()
{
    static const QSet<QString> words = [] {
        QSet<QString> set{QStringLiteral("next"), QStringLiteral("previous"), QStringLiteral("back"),
                          QStringLiteral("left"), QStringLiteral("right"),    QStringLiteral("desktop"),
                          QStringLiteral("space"), QStringLiteral("screen")};
        for (auto it = VoiceCommands::phraseTable().cbegin(); it != VoiceCommands::phraseTable().cend(); ++it)
            set.insert(it.key());
        for (const auto *table : {&Normalizer::unitsTable(), &Normalizer::ordinalsTable(), &Normalizer::tensTable()}) {
            for (auto it = table->cbegin(); it != table->cend(); ++it)
                set.insert(it.key());
        }
        for (const QString &phrase : Normalizer::fillerPhrases())
            set.insert(phrase);
        return set;
    }();
    return words;
}

QString comparisonForm(QStringView text)
{
    const QString folded = UnicodeText::fold(text);
    QString result;
    result.reserve(folded.size());
    bool pendingSpace = false;
    for (qsizetype i = 0; i < folded.size(); ++i) {
        char32_t scalar = folded[i].unicode();
        if (folded[i].isHighSurrogate() && i + 1 < folded.size() && folded[i + 1].isLowSurrogate())
            scalar = QChar::surrogateToUcs4(folded[i], folded[i + 1]);
        if (UnicodeText::isWhiteSpace(scalar)) {
            pendingSpace = !result.isEmpty();
            continue;
        }
        if (pendingSpace) {
            result.append(u' ');
            pendingSpace = false;
        }
        result.append(folded[i]);
        if (scalar > 0xFFFF)
            result.append(folded[++i]);
    }
    return result;
}

std::optional<NameError> voiceConflict(const QString &trimmedName)
{
    const QString spoken = Normalizer::spokenForm(trimmedName);
    if (VoiceCommands::fromPhrase(spoken))
        return NameError::reserved(trimmedName);
    const QString rest = Normalizer::stripFillers(spoken);
    if (const auto value = Normalizer::integerValue(rest))
        return NameError::number(trimmedName, *value);
    if (rest.isEmpty())
        return NameError::reserved(trimmedName);
    if (reservedWords().contains(comparisonForm(trimmedName)))
        return NameError::reserved(trimmedName);
    return std::nullopt;
}

std::expected<QString, NameError> validateName(QStringView name)
{
    const QString trimmed = name.trimmed().toString();
    if (trimmed.isEmpty())
        return std::unexpected(NameError::empty());
    if (UnicodeText::characterCount(trimmed) > maxNameLength)
        return std::unexpected(NameError::tooLong(maxNameLength));
    if (auto conflict = voiceConflict(trimmed))
        return std::unexpected(std::move(*conflict));
    return trimmed;
}

std::expected<QStringList, NameError> validateAliases(const QStringList &aliases)
{
    QStringList accepted;
    QSet<QString> seenForms;
    for (const QString &alias : aliases) {
        const QString trimmed = alias.trimmed();
        if (trimmed.isEmpty())
            continue;
        auto valid = validateName(trimmed);
        if (!valid)
            return std::unexpected(valid.error());
        const QString form = comparisonForm(*valid);
        if (seenForms.contains(form))
            continue;
        seenForms.insert(form);
        accepted.append(*valid);
    }
    if (accepted.size() > maxAliases)
        return std::unexpected(NameError::tooManyAliases(maxAliases));
    return accepted;
}

} // namespace vorlune::NameRules
