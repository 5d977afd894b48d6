/*
 * Checks which spoken phrases VoiceCommands turns into a command and which it refuses, and pins
 * the size of the phrase table.
 */
#include "core/catalog/VoiceCommand.h"

#include "TextPrinting.h"

#include <gtest/gtest.h>

using namespace vorlune;

TEST(VoiceCommandTest, PhrasesParseAfterCuttingEachSuffixOnce)
{
    // The suffixes are cut in a fixed order: "next screen desktop" loses desktop, then screen, and
    // leaves next. In "next desktop screen" the turn of desktop has passed when screen goes, so
    // "next desktop" remains and matches nothing.
    const struct {
        QString phrase;
        std::optional<VoiceCommand> expected;
    } cases[] = {
        {"next desktop", VoiceCommand::next},
        {"left screen", VoiceCommand::previous},
        {"go to last space", VoiceCommand::back},
        {"backward", VoiceCommand::previous},
        {"back", VoiceCommand::back},
        {"forward", VoiceCommand::next},
        {"next screen desktop", VoiceCommand::next},
        {"next 1", VoiceCommand::next},
        {"next 1 desktop", VoiceCommand::next},
        {"next desktop screen", std::nullopt},
        {"next desktop desktop", std::nullopt},
        {"desktop", std::nullopt},
        {"go to next", std::nullopt},
        {"", std::nullopt},
        {"Next", std::nullopt},
        {"next 2", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.phrase.toStdString());
        EXPECT_EQ(VoiceCommands::fromPhrase(c.phrase), c.expected);
    }
    EXPECT_EQ(VoiceCommands::phraseTable().size(), 14);
}
