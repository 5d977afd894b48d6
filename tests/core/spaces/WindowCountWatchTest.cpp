/*
 * Checks when a fall in the number of windows is large enough to give memory back. The fall is
 * measured from the highest count since the last large drop, not from the previous count, so a
 * slow decline adds up.
 */
#include "core/common/MemoryRelease.h"
#include "core/spaces/WindowCountWatch.h"

#include <QList>
#include <gtest/gtest.h>

using namespace vorlune;

TEST(WindowCountWatchTest, OnlyALargeDropFromTheHeightAsksForMemoryBack)
{
    struct Case {
        const char *name;
        QList<qsizetype> counts;
        QList<bool> drops;
    };
    // Taken from the class so that the boundary rows follow it: from large + 10, a count of 11
    // falls one short and 10 is exactly enough.
    const qsizetype large = WindowCountWatch::largeDrop;
    const Case cases[] = {
        {"a flood comes and goes", {12, 1512, 12}, {false, false, true}},
        {"everyday coming and going", {30, 60, 31, 70, 40}, {false, false, false, false, false}},
        {"one window short of a large drop", {large + 10, 11}, {false, false}},
        {"exactly a large drop", {large + 10, 10}, {false, true}},
        {"a flood that goes bit by bit", {1500, 1500 - large / 2, 1500 - large + 1, 1500 - large}, {false, false, false, true}},
        {"once given back, the height starts again", {1500, 100, 50, 20}, {false, true, false, false}},
        {"a second flood", {1500, 0, 800, 500}, {false, true, false, true}},
        {"the list could not be read", {400, -1}, {false, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WindowCountWatch watch;
        QList<bool> drops;
        for (const qsizetype count : c.counts)
            drops.append(watch.counted(count));
        EXPECT_EQ(drops, c.drops);
    }
}

TEST(WindowCountWatchTest, GivingMemoryBackIsCounted)
{
    // The counter runs on across tests, so only its increase means anything.
    const int before = memory::trimCount();
    memory::trim();
    EXPECT_EQ(memory::trimCount(), before + 1);
}
