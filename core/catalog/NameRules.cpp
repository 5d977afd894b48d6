#include "core/catalog/NameRules.h"

#include "core/catalog/Normalizer.h"
#include "core/catalog/UnicodeText.h"
#include "core/catalog/VoiceCommand.h"

#include <algorithm>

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

namespace {

// Every character the rules allow, each at its most code points, and one unit
// more: a text longer than this breaks a rule within it, so no more of a text
// than this is ever worked on.
constexpr qsizetype workedUnits = qsizetype(maxNameLength) * maxCharacterCodePoints * 2 + 2;

// The code units of the first `count` code points of a text.
qsizetype unitsOfCodePoints(QStringView text, qsizetype count)
{
    qsizetype units = 0;
    for (qsizetype points = 0; points < count && units < text.size(); ++points)
        units += text[units].isHighSurrogate() && units + 1 < text.size() && text[units + 1].isLowSurrogate() ? 2 : 1;
    return units;
}

// Runs of white space made one space, trimmed; stops once `limit` units are made.
QString collapsedWhiteSpace(QStringView text, qsizetype limit)
{
    QString result;
    result.reserve(std::min(text.size(), limit));
    bool pendingSpace = false;
    for (qsizetype i = 0; i < text.size() && result.size() < limit; ++i) {
        char32_t scalar = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            scalar = QChar::surrogateToUcs4(text[i], text[i + 1]);
        if (UnicodeText::isWhiteSpace(scalar)) {
            pendingSpace = !result.isEmpty();
            continue;
        }
        if (pendingSpace) {
            result.append(u' ');
            pendingSpace = false;
        }
        result.append(text[i]);
        if (scalar > 0xFFFF)
            result.append(text[++i]);
    }
    return result;
}

// A name is one line of text: the control characters a paste may bring (a NUL, an
// escape) are no part of it, and a tab or a line break reads as a space.
QString withoutControls(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() != QChar::Other_Control && c != QChar::LineSeparator && c != QChar::ParagraphSeparator)
            result.append(c);
        else if (c.isSpace())
            result.append(u' ');
    }
    return result;
}

} // namespace

QString withinLength(QStringView text)
{
    // Too short to break a rule: no character can be counted or cut.
    if (text.size() <= maxCharacterCodePoints)
        return text.toString();
    const QStringView head = text.first(std::min(text.size(), workedUnits));
    const UnicodeText::Boundaries ends = UnicodeText::characterEnds(head);
    qsizetype start = 0;
    for (qsizetype i = 0; i < ends.size(); ++i) {
        const QStringView character = head.sliced(start, ends[i] - start);
        const qsizetype withinCharacter = unitsOfCodePoints(character, maxCharacterCodePoints);
        const bool tooLong = withinCharacter < character.size();
        if (i == maxNameLength || tooLong) {
            // Cut to one character less than the rules allow, so that with the
            // ellipsis the name keeps within them; a character too long keeps its
            // first code points.
            const qsizetype whole = std::min<qsizetype>(i, maxNameLength - 1);
            QString cut = head.first(whole == i ? start : ends[whole - 1]).toString();
            if (tooLong && whole == i && i < maxNameLength - 1)
                cut += character.first(withinCharacter);
            return cut + QChar(0x2026);
        }
        start = ends[i];
    }
    return head.size() == text.size() ? text.toString() : head.toString() + QChar(0x2026);
}

QStringList withinAliasCount(const QStringList &aliases)
{
    QStringList result;
    result.reserve(std::min<qsizetype>(aliases.size(), maxAliases));
    for (qsizetype i = 0; i < aliases.size() && i < maxAliases; ++i)
        result.append(withinLength(aliases[i]));
    return result;
}

QString comparisonForm(QStringView text)
{
    // White space is collapsed before the text is bounded, so that a blank text
    // of any length stays blank and spaces count once.
    const QString folded = UnicodeText::fold(withinLength(collapsedWhiteSpace(text, workedUnits)));
    // Folding may make white space of other characters (a full-width space).
    return collapsedWhiteSpace(folded, folded.size());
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
    const QString trimmed = withoutControls(name).trimmed();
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
