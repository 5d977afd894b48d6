/*
 * Checks how desktop names and commands become a grammar for the recogniser, and how its
 * hypotheses are read back. Phrases are first reduced to plain spoken words, then sorted into
 * fillers, commands and names, and written out as a finite state grammar (FSG). Speech outside the
 * vocabulary has entries of its own in that grammar, as single sounds or specially marked words,
 * so that a hypothesis containing one can be told from a phrase.
 */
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
    // No letter here can be spoken with the English words, so nothing is left.
    EXPECT_EQ(SpeechGrammar::spokenWords("仕事"), "");

    const SpeechGrammar grammar = SpeechGrammar::fromPhrases({"go to", "Work", "work", "仕事", "Mail 2", "next"});
    // "go to" moves to the fillers and "next" to the commands, the second "work" is a duplicate
    // and the Japanese name has no words. The ordinals, "first" to "twentieth", follow the names.
    EXPECT_EQ(grammar.phrases.mid(0, 3), (QStringList{"work", "mail two", "first"}));
    EXPECT_EQ(grammar.phrases.last(), "twentieth");
    EXPECT_TRUE(grammar.fillers.contains("go to"));
    EXPECT_TRUE(grammar.commands.contains("next"));
    EXPECT_TRUE(grammar.commands.contains("go to last"));
    EXPECT_TRUE(grammar.words.contains("mail"));
    EXPECT_EQ(SpeechGrammar::fromPhrases({}).fsg(), "");
}

TEST(SpeechGrammarTest, NamesAreHeardWithTheirFillersAndAnythingElseAsOutsideSounds)
{
    SpeechGrammar grammar = SpeechGrammar::fromPhrases({"Work", "Zorblax", "three"});
    // Drops the whole phrase and its word, as for a name that cannot be pronounced.
    grammar.dropPhrasesWith({"zorblax"});
    EXPECT_FALSE(grammar.phrases.contains("zorblax"));
    EXPECT_FALSE(grammar.words.contains("zorblax"));
    const QString fsg = grammar.fsg();
    EXPECT_TRUE(fsg.startsWith("FSG_BEGIN vorlune\n"));
    EXPECT_TRUE(fsg.endsWith("FSG_END\n"));
    // A word stands last on its line in the grammar, so the space and the line break around it
    // match it whole and not as part of a longer word.
    for (const char *word : {" work\n", " three\n", " third\n", " please\n", " switch\n", " desktop\n", " the\n",
             " backward\n", " sound_zh\n"}) {
        SCOPED_TRACE(word);
        EXPECT_TRUE(fsg.contains(word));
    }
    EXPECT_FALSE(fsg.contains(" zorblax\n"));

    EXPECT_TRUE(SpeechGrammar::heardOutside("sound_b sound_ae"));
    // One outside sound is enough, even after words of the vocabulary.
    EXPECT_TRUE(SpeechGrammar::heardOutside("go to sound_t"));
    EXPECT_TRUE(SpeechGrammar::heardOutside("go to " + SpeechGrammar::otherWord("door")));
    EXPECT_FALSE(SpeechGrammar::heardOutside("go to work"));
}

TEST(SpeechGrammarTest, CommonWordsThatSoundLikeAWordThatActsAreNotHeardAsOutside)
{
    SpeechGrammar grammar = SpeechGrammar::fromPhrases({"go to", "Work", "four"});
    EXPECT_TRUE(grammar.actingWords().contains("work"));
    EXPECT_TRUE(grammar.actingWords().contains("next"));
    // A filler switches nothing by itself, so it is no acting word.
    EXPECT_FALSE(grammar.actingWords().contains("go"));
    const QList<std::pair<QString, QStringList>> common{
        {"work", {"W ER K"}},           // a word of the vocabulary
        {"too", {"T UW"}},              // sounds as "to" does, a filler
        {"for", {"F AO R", "F ER"}},    // sounds as "four" does
        {"door", {"D AO R"}},           // a sound apart from "four"
        {"worker", {"W ER K ER"}},      // a sound more than "work"
        {"banana", {"B AH N AE N AH"}}, // unlike them all
        {"go", {"G OW"}},               // a filler
        {"goat", {"G OW T"}},           // near a filler only
        {"before", {"B IH F AO R"}},    // all of "four" and two sounds more
        {"elephant", {"EH L AH F AH N T"}},
    };
    // The sounds of every word in the grammar, against which an equal sound is refused; the acting
    // ones below also refuse a near sound.
    const QStringList heard{"G OW", "T UW", "W ER K", "F AO R"};
    const QStringList acting{"W ER K", "F AO R"};
    // "door" changes one sound of "four" and "worker" adds one to "work", so both are left out.
    // "goat" is as near to "go", but that is only a filler, so it stays.
    EXPECT_EQ(grammar.othersUnlike(common, heard, acting, 10), (QStringList{"banana", "goat", "before", "elephant"}));
    // The limit keeps the first ones in the order given.
    EXPECT_EQ(grammar.othersUnlike(common, heard, acting, 2), (QStringList{"banana", "goat"}));

    // An outside word enters the grammar only in its marked form, so hearing it cannot pass for a
    // plain word.
    grammar.others = {"banana"};
    const QString fsg = grammar.fsg();
    EXPECT_TRUE(fsg.contains(" " + SpeechGrammar::otherWord("banana") + "\n"));
    EXPECT_FALSE(fsg.contains(" banana\n"));
}

TEST(SpeechGrammarTest, AHesitationBeforeAndPleaseAfterArePartOfNoPhrase)
{
    const QString fsg = SpeechGrammar::fromPhrases({"Work", "four"}).fsg();
    EXPECT_TRUE(fsg.contains(" um\n"));
    EXPECT_TRUE(fsg.contains(" uh\n"));
    // Hesitations go from the front, however many, and "please" from the end. A "please" that
    // comes first or stands alone is kept, while "um" alone leaves nothing.
    const struct {
        const char *hypothesis;
        const char *phrase;
    } cases[] = {
        {"um desktop two please", "desktop two"},
        {"uh um next", "next"},
        {"next please", "next"},
        {"please go to work", "please go to work"},
        {"please", "please"},
        {"um", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SpeechGrammar::heardPhrase(c.hypothesis), c.phrase) << c.hypothesis;
}

TEST(SpeechGrammarTest, ANumberPastTheLastDesktopIsHeardAsItself)
{
    QStringList thirty;
    for (int i = 1; i <= 30; ++i)
        thirty.append(QString::number(i));
    SpeechGrammar grammar = SpeechGrammar::fromPhrases(thirty);
    // With one to thirty held, "thirty one" begins with a held number and "forty" is a bare ten,
    // so both are near. "forty one" is not, and "twenty two", "thirty" and "eleven" are phrases
    // themselves.
    const QStringList near = grammar.numbersNearPhrases();
    for (const char *number : {"thirty one", "thirty nine", "forty", "ninety"})
        EXPECT_TRUE(near.contains(number)) << number;
    for (const char *number : {"twenty two", "thirty", "forty one", "eleven"})
        EXPECT_FALSE(near.contains(number)) << number;
    EXPECT_TRUE(SpeechGrammar::fromPhrases({"Work", "4"}).numbersNearPhrases().isEmpty());

    // The number goes in as two marked words, since plain "thirty" and "five" are phrases here and
    // would be taken for desktops.
    grammar.numbersNotHeld = {"thirty five"};
    const QString fsg = grammar.fsg();
    EXPECT_TRUE(fsg.contains(" " + SpeechGrammar::otherWord("thirty") + "\n"));
    EXPECT_TRUE(fsg.contains(" " + SpeechGrammar::otherWord("five") + "\n"));
    EXPECT_TRUE(SpeechGrammar::heardOutside(SpeechGrammar::otherWord("thirty") + " " + SpeechGrammar::otherWord("five")));
}

} // namespace
} // namespace vorlune
