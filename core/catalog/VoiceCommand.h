#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <optional>

namespace vorlune {

// What a spoken command asks for besides a desktop name or number.
enum class VoiceCommand { next, previous, back };

namespace VoiceCommands {

// The fixed phrases that say a command.
const QHash<QString, VoiceCommand> &phraseTable();

// The command that a text in spoken form says, or nothing. One trailing
// " desktop", " space" and " screen" are cut (in that order), then a trailing
// " 1", so "next one" is heard like "next".
std::optional<VoiceCommand> fromPhrase(QStringView phrase);

QString name(VoiceCommand command);

} // namespace VoiceCommands

} // namespace vorlune
