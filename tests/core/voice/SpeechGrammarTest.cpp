#include "core/voice/SpeechGrammar.h"

#include <gtest/gtest.h>

namespace vorlune {
namespace {

TEST(SpeechGrammarTest, PhrasesBecomePlainWordsOnce)
{
    EXPECT_EQ(SpeechGrammar::spokenWords("Café Noir!"), "cafe noir");
    EXPECT_EQ(SpeechGrammar::spokenWords("Mail 2"), "mail two");
    EXPECT_EQ(SpeechGrammar::spokenWords("Q4 review"), "q four review");
    EXPECT_EQ(SpeechGrammar::spokenWords("Jo's   desk-42"), "jo's desk forty two");
    EXPECT_EQ(SpeechGrammar::spokenWords("仕事"), "");

    const SpeechGrammar grammar = SpeechGrammar::fromPhrases({"go to", "Work", "work", "仕事", "Mail 2"});
    EXPECT_EQ(grammar.phrases, (QStringList{"go to", "work", "mail two"}));
    EXPECT_EQ(grammar.words, (QStringList{"go", "to", "work", "mail", "two"}));
    EXPECT_EQ(grammar.jsgf(),
        "#JSGF V1.0;\ngrammar vorlune;\n<phrase> = go to | work | mail two;\n"
        "public <utterance> = <phrase> [ <phrase> ];\n");
    EXPECT_EQ(SpeechGrammar::fromPhrases({}).jsgf(), "");
}

} // namespace
} // namespace vorlune
