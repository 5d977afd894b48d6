#include "Journey.h"

#include <QDir>
#include <QFile>

using namespace vorlune::test;

namespace {

class MicrophoneJourney : public Journey {
protected:
    // Starts over three desktops as at the first start, with what the program writes
    // on stderr kept in a file, and shows the welcome window's step of what this
    // computer offers.
    testing::AssertionResult startAtTheWelcomesCapabilities()
    {
        launcher = {QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                    QStringLiteral("exec \"$0\" \"$@\" 2>'%1'").arg(errorsPath())};
        if (auto started = startFirstTime(); !started)
            return started;
        for (int step = 0; step < 2; ++step) {
            if (auto clicked = clickItem("Continue", "push button"); !clicked)
                return clicked;
        }
        if (!waitForText("Screens share their desktops"))
            return testing::AssertionFailure() << "the welcome window does not show what this computer offers";
        return testing::AssertionSuccess();
    }

    // What the welcome window says of the microphone: the text on the line of its
    // heading, to its right.
    QString welcomeMicrophoneStatus() const
    {
        const QList<ScreenItem> items = screenItems();
        const auto heading = std::find_if(items.begin(), items.end(),
                                          [](const ScreenItem &item) { return item.name == "Microphone"; });
        if (heading == items.end())
            return {};
        for (const ScreenItem &item : items) {
            if (item.rect.left() > heading->rect.right() && std::abs(item.rect.top() - heading->rect.top()) < 12
                && !item.name.isEmpty())
                return item.name;
        }
        return {};
    }

    testing::AssertionResult welcomeSaysOfTheMicrophone(const QString &expected) const
    {
        QString status;
        if (waitFor([&] { return (status = welcomeMicrophoneStatus()) == expected; }, 20'000))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the welcome window says \"" << status.toStdString()
                                           << "\" of the microphone";
    }

    QString errorsPath() const { return QDir(homePath()).filePath("stderr.txt"); }
    QString errors() const
    {
        QFile file(errorsPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }
};

// Without a sound card, ALSA's default device can still capture: a sound server, a
// Bluetooth headset or, here, the user's ~/.asoundrc, which reads a recording.
TEST_F(MicrophoneJourney, AMicrophoneThatOnlyAlsaKnowsIsAvailable)
{
    QFile recording(QDir(homePath()).filePath("silence.raw"));
    ASSERT_TRUE(recording.open(QIODevice::WriteOnly));
    recording.write(QByteArray(32'000, '\0'));
    recording.close();
    QFile configuration(QDir(homePath()).filePath(".asoundrc"));
    ASSERT_TRUE(configuration.open(QIODevice::WriteOnly));
    configuration.write(QStringLiteral(R"(pcm.!default {
    type asym
    capture.pcm {
        type file
        slave.pcm null
        file "/dev/null"
        infile "%1"
        format raw
    }
    playback.pcm "null"
}
)")
                            .arg(recording.fileName())
                            .toLocal8Bit());
    configuration.close();

    ASSERT_TRUE(startAtTheWelcomesCapabilities());
    EXPECT_TRUE(welcomeSaysOfTheMicrophone("Available"));

    ASSERT_TRUE(openSettingsPane("Voice"));
    ASSERT_TRUE(waitForItemNamed("Microphone"));
    EXPECT_TRUE(waitFor([&] { return !showsText("No microphone was found"); }, 20'000))
        << "the Voice pane says there is no microphone";
}

// A computer without sound: every place says so, and ALSA's complaints go to the log,
// never to the terminal.
TEST_F(MicrophoneJourney, WithoutSoundEveryPlaceSaysThereIsNoMicrophoneAndStderrStaysClean)
{
    if (QDir(QStringLiteral("/dev/snd")).exists())
        GTEST_SKIP() << "this computer has sound";
    ASSERT_TRUE(startAtTheWelcomesCapabilities());
    EXPECT_TRUE(welcomeSaysOfTheMicrophone("Connect a microphone."));

    // Listening opens ALSA's default device, which is not there.
    ASSERT_TRUE(repeatUntil([&] { key("ctrl+alt+space"); }, [&] { return overlay(voiceTitle).has_value(); }))
        << "the voice shortcut showed no panel";
    EXPECT_TRUE(waitForText("No microphone is available", 20'000));
    key("Escape");

    ASSERT_TRUE(openSettingsPane("Voice"));
    EXPECT_TRUE(waitForText("No microphone was found"));
    ASSERT_TRUE(stopVorlune());
    EXPECT_FALSE(errors().contains("ALSA lib")) << errors().toStdString();
}

} // namespace
