/*
 * Drives a modifier tap monitor with scripted flag changes and a clock moved by hand, and counts
 * how often its callback runs. The fixture builds and starts the monitor; a test then reports one
 * flag state after another. The clock moves before a state is reported, so a gap is the time since
 * the state before it. The monitor holds pointers into the fixture, so a test keeps it in a local
 * that goes first.
 */
#include "Vorlune/input/ScriptedInput.h"
#include "platform/fake/ManualClock.h"
#include "Vorlune/input/ModifierTapMonitor.h"

#include "core/common/ModifierFlags.h"

#include <gtest/gtest.h>

using namespace vorlune;
using namespace vorlune::app;

namespace {

using vorlune::test::ScriptedInput;

constexpr quint32 capsLock = 0x10000;

struct TapFixture : ::testing::Test {
    ScriptedInput input;
    std::shared_ptr<vorlune::fake::ManualClock> clock = std::make_shared<vorlune::fake::ManualClock>();
    int fired = 0;

    std::unique_ptr<ModifierTapMonitor> monitor(ModifierChord chord)
    {
        auto m = std::make_unique<ModifierTapMonitor>(chord, [this] { ++fired; }, &input, clock);
        m->start();
        return m;
    }
    void flags(quint32 f, double after = 0.05)
    {
        clock->advance(after);
        emit input.flagsChanged(f);
    }
};

const ModifierChord controlOption{modifier::control | modifier::option, false};
const ModifierChord optionTwice{modifier::option, true};

} // namespace

TEST_F(TapFixture, ChordReleasedInTimeFires)
{
    auto tap = monitor(controlOption);
    flags(modifier::control);
    flags(modifier::control | modifier::option);
    // Control goes up before Option; keys let go one at a time still make one tap.
    flags(modifier::option);
    flags(0);
    EXPECT_EQ(fired, 1);

    // Released too late: nothing.
    flags(modifier::control | modifier::option);
    flags(0, 0.65);
    EXPECT_EQ(fired, 1);

    // Caps Lock does not count.
    flags(modifier::control | modifier::option | capsLock);
    // The flags never reach zero here: the chord counts as released while Caps Lock stays set.
    flags(capsLock);
    EXPECT_EQ(fired, 2);
}

TEST_F(TapFixture, ArmedAtIsTheLastMomentTheChordWasComplete)
{
    auto tap = monitor(controlOption);
    flags(modifier::control | modifier::option);
    flags(modifier::control, 0.5);
    flags(modifier::control | modifier::option, 0.05);
    flags(0, 0.5); // 0.5 s after the chord was last complete, 1.05 s after the first
    EXPECT_EQ(fired, 1);
}

TEST_F(TapFixture, OtherKeysAndModifiersSpoilTheTap)
{
    auto tap = monitor(controlOption);
    flags(modifier::control | modifier::option);
    // The flags alone would make a good tap, so this event has to be what spoils it.
    emit input.otherActivity();
    flags(0);
    EXPECT_EQ(fired, 0);

    flags(modifier::control | modifier::option);
    flags(modifier::control | modifier::option | modifier::shift);
    flags(0);
    EXPECT_EQ(fired, 0);
}

TEST_F(TapFixture, DoubleTapPairsReleasesWithinTheWindow)
{
    auto tap = monitor(optionTwice);
    // The press lasts 0.05 s, so two releases lie gap + 0.05 s apart when nothing comes between.
    const auto tapOption = [&](double gap) {
        flags(modifier::option, gap);
        flags(0, 0.05);
    };
    tapOption(0);
    tapOption(0.2); // releases 0.25 s apart
    EXPECT_EQ(fired, 1);
    tapOption(0.1); // a third tap starts a new pair
    EXPECT_EQ(fired, 1);
    tapOption(0.4); // 0.45 s after: becomes the first of another pair
    EXPECT_EQ(fired, 1);

    // A key between two clean taps spoils only the tap in progress.
    flags(modifier::option, 0.05);
    emit input.otherActivity();
    flags(0, 0.05);
    // Released 0.2 s after the last clean tap (0.05 + 0.05 + 0.05 + 0.05), so that tap still pairs
    // with this one across the spoiled one.
    tapOption(0.05);
    EXPECT_EQ(fired, 2);
}

TEST_F(TapFixture, StoppedMonitorHearsNothingAndChordWithFnCannotFire)
{
    auto tap = monitor(controlOption);
    tap->stop();
    EXPECT_FALSE(tap->isListening());
    flags(modifier::control | modifier::option);
    flags(0);
    EXPECT_EQ(fired, 0);

    ModifierTapMonitor fn({modifier::option | modifier::function, false}, [] {}, &input);
    // Being able to fire depends on the chord, not on listening: this monitor was never started,
    // and the stopped one below still can.
    EXPECT_FALSE(fn.canFire());
    EXPECT_TRUE(tap->canFire());
}
