/*
 * Exercises the parts that speech input is built from, without running a session: the level meter,
 * the grammar, the lexicon, the library table, the wave reader and the choice and check of a
 * language. The tests feed fixed inputs and compare the results, exactly or, for levels, within a
 * small tolerance. No microphone is needed, and the files read are written into temporary
 * directories that are removed when the test ends.
 */
#include "core/voice/AudioFile.h"
#include "core/voice/AudioLevel.h"
#include "core/voice/PhoneticLexicon.h"
#include "core/voice/SpeechAvailability.h"
#include "core/voice/SpeechGrammar.h"
#include "core/voice/SpeechLibraries.h"

#include "VoiceTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <vector>

namespace vorlune {
namespace {

TEST(AudioLevelTest, IsLinearInDecibelsBetweenMinusFiftyAndFullScale)
{
    const struct {
        float rms;
        // The level is 1 + dB / 50, held at 0 from below. An RMS of 0.1 is -20 dB and gives 0.6,
        // 0.01 is -40 dB and gives 0.2, and 0.001 is -60 dB, under the floor, so 0.
        float level;
    } cases[] = {{0, 0}, {1, 1}, {0.1f, 0.6f}, {0.01f, 0.2f}, {0.001f, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rms);
        // Samples that are all equal have that value as their RMS.
        const std::vector<float> samples(256, c.rms);
        EXPECT_NEAR(AudioLevel::ofSamples(samples.data(), samples.size()), c.level, 1e-5);
    }
    // The cast picks the float overload; with a count of 0 the null pointer is allowed.
    EXPECT_EQ(AudioLevel::ofSamples(static_cast<const float *>(nullptr), 0), 0);
    const std::vector<std::int16_t> loud(64, 3277); // about 0.1 of full scale
    // 3277 / 32768 is slightly more than 0.1, hence the wider tolerance than for the floats.
    EXPECT_NEAR(AudioLevel::ofSamples(loud.data(), loud.size()), 0.6f, 1e-3);
}

// Accents, case and punctuation go, digits become number words, and an apostrophe inside a word
// stays.
TEST(SpeechGrammarTest, PhrasesBecomePlainWordsOnce)
{
    EXPECT_EQ(SpeechGrammar::spokenWords("Café Noir!"), "cafe noir");
    EXPECT_EQ(SpeechGrammar::spokenWords("Mail 2"), "mail two");
    EXPECT_EQ(SpeechGrammar::spokenWords("Q4 review"), "q four review");
    EXPECT_EQ(SpeechGrammar::spokenWords("Jo's   desk-42"), "jo's desk forty two");
    EXPECT_EQ(SpeechGrammar::spokenWords("仕事"), "");

    const SpeechGrammar grammar = SpeechGrammar::fromPhrases({"go to", "Work", "work", "仕事", "Mail 2"});
    // "Work" and "work" are one phrase once in lower case, and the Japanese name has no words
    // left, so three of the five remain, in the order given.
    EXPECT_EQ(grammar.phrases, (QStringList{"go to", "work", "mail two"}));
    // Each word is listed once, in the order in which the phrases first use it.
    EXPECT_EQ(grammar.words, (QStringList{"go", "to", "work", "mail", "two"}));
    // An utterance is one phrase or two, so "go to" can be followed by a name.
    EXPECT_EQ(grammar.jsgf(),
        "#JSGF V1.0;\ngrammar vorlune;\n<phrase> = go to | work | mail two;\n"
        "public <utterance> = <phrase> [ <phrase> ];\n");
    // Without phrases there is no rule to write, so the text is empty and not a grammar with an
    // empty rule.
    EXPECT_EQ(SpeechGrammar::fromPhrases({}).jsgf(), "");
}

TEST(PhoneticLexiconTest, GivesRecogniserPhonesWithoutStress)
{
    EXPECT_EQ(PhoneticLexicon::pronounce("zork"), "Z AO R K");
    // The synthesiser's schwa becomes the recogniser's AH.
    EXPECT_TRUE(PhoneticLexicon::pronounce("about").startsWith("AH "));
    // No word, no phones: the empty text is a valid input.
    EXPECT_EQ(PhoneticLexicon::pronounce(""), "");
}

TEST(SpeechLibrariesTest, TheModuleIsLoadedOnceAndReachesEachLibrary)
{
    const SpeechLibraries *libraries = SpeechLibraries::get();
    ASSERT_NE(libraries, nullptr);
    // The same pointer again: a second call does not build another table.
    EXPECT_EQ(SpeechLibraries::get(), libraries);
    EXPECT_STREQ(libraries->snd_strerror(0), "Success");
    EXPECT_NE(libraries->ps_args(), nullptr);
    EXPECT_NE(libraries->cmu_lex_init(), nullptr);
}

TEST(AudioFileTest, ReadsMonoAtSixteenKilohertz)
{
    QTemporaryDir dir;
    const QString stereo = dir.filePath("stereo8k.wav");
    // 8 kHz stereo: left 1000, right 3000 → mean 2000, twice as many frames.
    test::writeWave(stereo, 8000, 2, std::vector<std::int16_t>{1000, 3000, 1000, 3000, 1000, 3000, 1000, 3000});
    const auto samples = AudioFile::read(stereo);
    ASSERT_TRUE(samples);
    // Each pair averages to (1000 + 3000) / 2 = 2000, and doubling the rate turns four frames into
    // eight. Equal frames keep the result the same however the samples between them are filled in.
    EXPECT_EQ(*samples, (std::vector<std::int16_t>(8, 2000)));

    const QString same = dir.filePath("mono16k.wav");
    test::writeWave(same, 16000, 1, {1, -2, 3});
    // Already mono at 16 kHz, so the samples come back unchanged, sign included.
    EXPECT_EQ(AudioFile::read(same).value(), (std::vector<std::int16_t>{1, -2, 3}));

    QFile junk(dir.filePath("junk.wav"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not audio at all");
    junk.close();
    // The file opens but has no WAVE header, which gives an error with a text, not an empty
    // recording.
    EXPECT_EQ(AudioFile::read(junk.fileName()).error(), "The audio file is not 16-bit PCM WAVE audio.");
    EXPECT_FALSE(AudioFile::read(dir.filePath("missing.wav")));
}

// Builds the layout the check looks for: the model directory en-us/en-us with its mdef file, and
// the dictionary beside that directory.
class SpeechAvailabilityTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(root.filePath("en-us/en-us")));
        QFile(root.filePath("en-us/en-us/mdef")).open(QIODevice::WriteOnly);
        QFile(root.filePath("en-us/cmudict-en-us.dict")).open(QIODevice::WriteOnly);
    }
    QTemporaryDir root;
    // Stands for a system with no model installed.
    QTemporaryDir empty;
};

TEST_F(SpeechAvailabilityTest, ChoosesPreferredThenInstalledCurrentThenUsEnglish)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    // The preference is returned as it is, with no look at the models; check reports later that
    // German has none.
    EXPECT_EQ(SpeechAvailability::locale(german, british, root.path()), german);
    EXPECT_EQ(SpeechAvailability::locale(std::nullopt, british, root.path()), british);
    // German is the current locale but has no model here, so the choice falls to US English.
    EXPECT_EQ(SpeechAvailability::locale(std::nullopt, german, root.path()).name(), "en_US");
    // Not installed: en-US all the same, unchecked.
    EXPECT_EQ(SpeechAvailability::locale(std::nullopt, british, empty.path()).name(), "en_US");
}

TEST_F(SpeechAvailabilityTest, ChecksTheModelOfTheLocale)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    // Only the beginning is compared below, as the name may go on after the language.
    const QString germanName = SpeechAvailability::languageName(german);
    EXPECT_TRUE(germanName.startsWith("Deutsch")) << germanName.toStdString();
    // German has no model that could be installed, so this is a different state from the missing
    // US English model below.
    EXPECT_EQ(SpeechAvailability::check(german, true, root.path()),
        SpeechAvailability::State::recognizerUnavailable(germanName));
    EXPECT_EQ(SpeechAvailability::check(american, true, root.path()), SpeechAvailability::State::available());
    EXPECT_EQ(SpeechAvailability::check(american, true, empty.path()),
        SpeechAvailability::State::onDeviceUnavailable(SpeechAvailability::languageName(american)));
    // The flag outranks the model, which this root does have.
    EXPECT_EQ(SpeechAvailability::check(american, false, root.path()), SpeechAvailability::State::unsupportedOS());
    EXPECT_EQ(SpeechAvailability::languageName(QLocale::c()), "C");
    // The language name travels from the state into the error, so that the message can name it.
    EXPECT_EQ(SpeechAvailability::error(SpeechAvailability::State::onDeviceUnavailable("English")),
        SpeechError::onDeviceUnavailable("English"));
    EXPECT_EQ(SpeechAvailability::error(SpeechAvailability::State::available()), std::nullopt);
}

} // namespace
} // namespace vorlune
