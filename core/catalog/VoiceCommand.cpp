/*
 * Turns a spoken phrase into a command by cutting filler endings and looking up the rest in one
 * fixed table, and gives each command a name.
 */
#include "core/catalog/VoiceCommand.h"

#include "core/common/MapLookup.h"

namespace vorlune::VoiceCommands {

const QHash<QString, VoiceCommand> &phraseTable()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QHash<QString, VoiceCommand> table{
        {QStringLiteral("next"), VoiceCommand::next},
        {QStringLiteral("right"), VoiceCommand::next},
        {QStringLiteral("go right"), VoiceCommand::next},
        {QStringLiteral("forward"), VoiceCommand::next},
        {QStringLiteral("previous"), VoiceCommand::previous},
        {QStringLiteral("left"), VoiceCommand::previous},
        {QStringLiteral("go left"), VoiceCommand::previous},
        {QStringLiteral("prev"), VoiceCommand::previous},
        // "backward" is a direction, unlike "back", which returns to the last desktop.
        {QStringLiteral("backward"), VoiceCommand::previous},
        {QStringLiteral("back"), VoiceCommand::back},
        {QStringLiteral("go back"), VoiceCommand::back},
        {QStringLiteral("jump back"), VoiceCommand::back},
        {QStringLiteral("last"), VoiceCommand::back},
        {QStringLiteral("go to last"), VoiceCommand::back},
    };
    return table;
}

std::optional<VoiceCommand> fromPhrase(QStringView phrase)
{
    static const QStringView suffixes[] = {u" desktop", u" space", u" screen", u" 1"};
    // Each ending is tried once: "next space desktop" shrinks to "next", but "next desktop 1"
    // stops at "next desktop", which has no entry.
    for (const QStringView suffix : suffixes) {
        if (phrase.endsWith(suffix))
            phrase.chop(suffix.size());
    }
    // The key borrows the caller's characters without copying them, so it must not outlive this
    // lookup.
    return valueFor(phraseTable(), QString::fromRawData(phrase.data(), phrase.size()));
}

// Each name is also a phrase in the table, so fromPhrase() maps it back to the same command.
QString name(VoiceCommand command)
{
    switch (command) {
    case VoiceCommand::next:
        return QStringLiteral("next");
    case VoiceCommand::previous:
        return QStringLiteral("previous");
    case VoiceCommand::back:
        return QStringLiteral("back");
    }
    return {};
}

} // namespace vorlune::VoiceCommands
