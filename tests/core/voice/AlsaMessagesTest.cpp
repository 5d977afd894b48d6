/*
 * Asks ALSA twice about a device that does not exist and checks that its complaint reaches the
 * sink set on AlsaMessages, once, and stays off stderr.
 */
#include "core/voice/AlsaMessages.h"
#include "core/voice/AudioCapture.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace vorlune {
namespace {

TEST(AlsaMessagesTest, AlsasComplaintsReachTheLogOnceAndNeverStderr)
{
    QStringList logged;
    AlsaMessages::setSink([&logged](const QString &line) { logged.append(line); });
    testing::internal::CaptureStderr();
    // The second attempt shows that a repeated complaint is not logged again.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_FALSE(AudioCapture::inputDeviceExists(QStringLiteral("vorlune_no_such_device")));
    const std::string stderrText = testing::internal::GetCapturedStderr();
    // The sink holds a reference to the local list, so it is removed before an assertion can leave
    // the test.
    AlsaMessages::setSink({});

    EXPECT_EQ(stderrText.find("ALSA lib"), std::string::npos) << stderrText;
    const QStringList unknown = logged.filter(QStringLiteral("Unknown PCM vorlune_no_such_device"));
    ASSERT_EQ(unknown.size(), 1) << logged.join(u'\n').toStdString();
    EXPECT_TRUE(unknown.first().startsWith(QStringLiteral("Vorlune voice: ALSA: pcm.c:"))) << unknown.first().toStdString();
    EXPECT_TRUE(unknown.first().contains(QStringLiteral("(snd_pcm_open_noupdate)"))) << unknown.first().toStdString();
}

} // namespace
} // namespace vorlune
