#include "Journey.h"

#include <QDir>
#include <QFile>
#include <QProcess>

using namespace vorlune::test;

namespace {

// Spoken commands through the microphone ALSA gives the program: the journey's own
// ~/.asoundrc makes the default input device play a recording (at once, then silence).
class VoiceJourney : public Journey {
protected:
    // Makes the default input device say `text` in the synthesiser's voice.
    testing::AssertionResult microphoneSays(const QString &text)
    {
        const QString wave = QDir(homePath()).filePath("said.wav");
        const QString raw = QDir(homePath()).filePath("said.raw");
        if (QProcess::execute("flite", {"-voice", "slt", "-t", text, "-o", wave}) != 0)
            return testing::AssertionFailure() << "flite is needed to make the recording";
        QFile in(wave);
        if (!in.open(QIODevice::ReadOnly))
            return testing::AssertionFailure() << "no recording";
        // The synthesiser writes 16-bit mono samples at 16 kHz after a "data" chunk header.
        const QByteArray bytes = in.readAll();
        const qsizetype data = bytes.indexOf("data");
        if (data < 0)
            return testing::AssertionFailure() << "the recording has no samples";
        // Once the recording ends the file plugin repeats its last period: a second of
        // silence after it, as after a word said into a microphone, not a buzz.
        QFile out(raw);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes.mid(data + 8) + QByteArray(2 * 16000, '\0')) < 0)
            return testing::AssertionFailure() << "cannot write " << raw.toStdString();
        QFile asoundrc(QDir(homePath()).filePath(".asoundrc"));
        if (!asoundrc.open(QIODevice::WriteOnly))
            return testing::AssertionFailure() << "cannot write ~/.asoundrc";
        asoundrc.write(QStringLiteral("pcm.!default { type file slave { pcm { type null } } file \"/dev/null\" "
                                      "infile \"%1\" format \"raw\" }\n")
                           .arg(raw)
                           .toUtf8());
        return testing::AssertionSuccess();
    }

    // Presses the voice shortcut until the panel shows (the shortcut may not be taken
    // yet just after the start) and waits until the panel tells `outcome`.
    testing::AssertionResult sayAndWaitFor(const QString &outcome)
    {
        if (!repeatUntil([&] { key("ctrl+alt+space"); }, [&] { return overlay(voiceTitle).has_value(); }))
            return testing::AssertionFailure() << "the voice shortcut showed no panel";
        // The speech model loads at the first command: on a busy machine that takes seconds.
        if (!waitForText(outcome, 60'000))
            return testing::AssertionFailure() << "the voice panel never said \"" << outcome.toStdString() << '"';
        return testing::AssertionSuccess();
    }
};

} // namespace

TEST_F(VoiceJourney, SayingANumberSwitchesToThatDesktop)
{
    ASSERT_TRUE(microphoneSays("three"));
    ASSERT_TRUE(startOnDesktops(4, 0));
    ASSERT_TRUE(sayAndWaitFor("Desktop 3"));
    EXPECT_TRUE(waitFor([&] { return currentDesktop() == 2u; })) << "the desktop said was not shown";
}

// "forty" is heard as "the four" on the way, before the recogniser hears it as a word
// outside the vocabulary.
TEST_F(VoiceJourney, AWordOutsideTheVocabularyChangesNothing)
{
    ASSERT_TRUE(microphoneSays("banana"));
    ASSERT_TRUE(startOnDesktops(4, 1));
    for (const char *word : {"banana", "forty"}) {
        SCOPED_TRACE(word);
        ASSERT_TRUE(microphoneSays(word));
        ASSERT_TRUE(sayAndWaitFor("Didn't catch that"));
        EXPECT_TRUE(waitFor([&] { return !overlay(voiceTitle).has_value(); })) << "the voice panel stayed";
        EXPECT_EQ(currentDesktop(), 1u);
    }
    EXPECT_EQ(numberOfDesktops(), 4u);
}
