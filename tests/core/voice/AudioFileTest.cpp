/*
 * Writes small WAVE files into a temporary directory and checks that reading them gives mono
 * samples at 16 kHz, and that other content or a missing file gives an error.
 */
#include "core/voice/AudioFile.h"

#include "VoiceTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace vorlune {
namespace {

TEST(AudioFileTest, ReadsMonoAtSixteenKilohertz)
{
    QTemporaryDir dir;
    const QString stereo = dir.filePath("stereo8k.wav");
    // 8 kHz stereo: left 1000, right 3000 → mean 2000, twice as many frames.
    test::writeWave(stereo, 8000, 2, std::vector<std::int16_t>{1000, 3000, 1000, 3000, 1000, 3000, 1000, 3000});
    const auto samples = AudioFile::read(stereo);
    ASSERT_TRUE(samples);
    // Four frames at 8 kHz last as long as eight at 16 kHz.
    EXPECT_EQ(*samples, (std::vector<std::int16_t>(8, 2000)));

    const QString same = dir.filePath("mono16k.wav");
    test::writeWave(same, 16000, 1, {1, -2, 3});
    EXPECT_EQ(AudioFile::read(same).value(), (std::vector<std::int16_t>{1, -2, 3}));

    QFile junk(dir.filePath("junk.wav"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not audio at all");
    // Closed first, so that the buffered bytes are in the file when it is read by name.
    junk.close();
    EXPECT_EQ(AudioFile::read(junk.fileName()).error(), "The audio file is not 16-bit PCM WAVE audio.");
    EXPECT_FALSE(AudioFile::read(dir.filePath("missing.wav")));
}

} // namespace
} // namespace vorlune
