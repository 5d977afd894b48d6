#include "core/voice/AudioInputWatch.h"
#include "platform/fake/ManualClock.h"
#include "platform/x11/X11CapabilityProbe.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>

namespace vorlune::x11 {
namespace {

// The microphone is where a sound card has a capture device file or, without one,
// where ALSA opens its default device for capture (a sound server, a Bluetooth
// headset, the user's own configuration).
TEST(X11CapabilityProbeTest, AudioInputIsACaptureDeviceFileOrWhatAlsaOpens)
{
    struct Case {
        const char *what;
        QStringList deviceFiles;
        bool alsaOpens;
        bool expected;
        bool alsaAsked;
    };
    const Case cases[] = {
        {"a sound card's microphone", {"controlC0", "pcmC0D0p", "pcmC0D0c"}, false, true, false},
        {"a sound card without one, ALSA's default captures", {"controlC0", "pcmC0D0p"}, true, true, true},
        {"no sound card, ALSA's default captures", {}, true, true, true},
        {"no sound card, nothing to capture", {}, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir devices;
        for (const QString &name : c.deviceFiles) {
            QFile file(devices.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        auto clock = std::make_shared<fake::ManualClock>();
        std::atomic<int> asked = 0;
        X11CapabilityProbe probe({}, devices.path(), {}, clock, [&] {
            ++asked;
            return c.alsaOpens;
        });
        const std::optional<bool> atStart = probe.hasAudioInput();
        clock->advance(AudioInputWatch::firstCheckDelay);
        ASSERT_TRUE(test::waitUntil([&] { return probe.hasAudioInput().has_value(); }));
        EXPECT_EQ(probe.hasAudioInput(), c.expected);
        EXPECT_EQ(asked > 0, c.alsaAsked);
        // A device file answers at once; ALSA is asked in the background.
        EXPECT_EQ(atStart, c.alsaAsked ? std::nullopt : std::optional<bool>(true));
    }
}

} // namespace
} // namespace vorlune::x11
