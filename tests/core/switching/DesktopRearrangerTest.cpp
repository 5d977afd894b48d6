/*
 * Checks deleting, moving and adding desktops on an in-memory control. The tests treat these
 * operations as a rearrangement of contents: windows and identities shift between numbered places,
 * the desktop shown follows, and only a delete or an add changes the count. The control logs the
 * requests it gets, which lets the tests check their order and see that a refused call sends none.
 */
#include "core/switching/DesktopRearranger.h"

#include "MemoryDesktopControl.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vorlune;
using namespace vorlune::test;

namespace {

// Five desktops A to E, window 10·(i+1) on desktop i, one window on every desktop.
std::shared_ptr<MemoryDesktopControl> fiveDesktops(int current)
{
    // Identities run from 101 to 105, first desktop to last, and the expected lists below rely on
    // that.
    auto control = std::make_shared<MemoryDesktopControl>(5);
    for (int i = 0; i < 5; ++i)
        control->windows[quint32(10 * (i + 1))] = i;
    control->windows[99] = std::nullopt;
    control->current = current;
    return control;
}

using Windows = QList<QList<quint32>>;

// Each desktop's windows and identity, and the desktop shown; the window on
// every desktop stays on every desktop.
void expectDesktops(MemoryDesktopControl &control, const Windows &windows, const QList<quint64> &identities,
                    int current)
{
    EXPECT_EQ(control.windowsByDesktop(), windows);
    EXPECT_EQ(control.identities, identities);
    EXPECT_EQ(control.current, current);
    // Checked apart because the lists from windowsByDesktop do not include this window.
    EXPECT_EQ(control.windows.value(99), std::nullopt);
}

} // namespace

TEST(DesktopRearrangerTest, DeletingShiftsLaterDesktopsAndKeepsEachOnesWindowsAndIdentity)
{
    struct Case {
        int index;
        int current;
        Windows windows;
        QList<quint64> identities;
        int currentAfter;
    };
    // Windows of a deleted desktop join the one before it: deleting 1 puts 20 beside 10. Index 0
    // has none before it, so its windows join the next. The desktop shown follows its contents, so
    // 3 becomes 2 after deleting 1, while a user on the deleted desktop 2 ends up on 1, where its
    // windows went.
    const Case cases[] = {
        {1, 3, {{10, 20}, {30}, {40}, {50}}, {101, 103, 104, 105}, 2},
        {0, 0, {{10, 20}, {30}, {40}, {50}}, {102, 103, 104, 105}, 0},
        {2, 2, {{10}, {20, 30}, {40}, {50}}, {101, 102, 104, 105}, 1},
        {4, 0, {{10}, {20}, {30}, {40, 50}}, {101, 102, 103, 104}, 0},
        {3, 4, {{10}, {20}, {30, 40}, {50}}, {101, 102, 103, 105}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "delete " << c.index << " while on " << c.current);
        const auto control = fiveDesktops(c.current);
        ASSERT_TRUE(DesktopRearranger(control).deleteDesktop(c.index));
        EXPECT_EQ(control->count, 4);
        expectDesktops(*control, c.windows, c.identities, c.currentAfter);
    }
}

TEST(DesktopRearrangerTest, DeletingMovesWindowsBeforeLoweringTheCount)
{
    const auto control = fiveDesktops(0);
    DesktopRearranger(control).deleteDesktop(1);
    // The count must come last: lowered earlier, it would take away the last desktop while windows
    // still stand on it.
    EXPECT_EQ(control->requests.last(), "count 4");
}

TEST(DesktopRearrangerTest, RefusesToDeleteTheLastDesktopOrOneThatIsNotThere)
{
    const auto single = std::make_shared<MemoryDesktopControl>(1);
    EXPECT_FALSE(DesktopRearranger(single).deleteDesktop(0));
    const auto control = fiveDesktops(0);
    EXPECT_FALSE(DesktopRearranger(control).deleteDesktop(5));
    EXPECT_FALSE(DesktopRearranger(control).deleteDesktop(-1));
    EXPECT_EQ(control->count, 5);
    // A refusal is decided before any request goes out, so a bad index leaves the desktops
    // untouched.
    EXPECT_TRUE(control->requests.isEmpty());
}

TEST(DesktopRearrangerTest, MovingCarriesWindowsIdentitiesAndTheUsersDesktop)
{
    struct Case {
        int from;
        int to;
        Windows windows;
        QList<quint64> identities;
        int currentAfter; // the user was on the second desktop
    };
    // The user starts on index 1, the desktop with window 20. Moving 3 to 0 pushes it to 2, moving
    // 0 to 4 pulls it back to 0, and moving 1 to 3 takes the user along to 3.
    const Case cases[] = {
        {3, 0, {{40}, {10}, {20}, {30}, {50}}, {104, 101, 102, 103, 105}, 2},
        {0, 4, {{20}, {30}, {40}, {50}, {10}}, {102, 103, 104, 105, 101}, 0},
        {1, 3, {{10}, {30}, {40}, {20}, {50}}, {101, 103, 104, 102, 105}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        const auto control = fiveDesktops(1);
        ASSERT_TRUE(DesktopRearranger(control).moveDesktop(c.from, c.to));
        expectDesktops(*control, c.windows, c.identities, c.currentAfter);
    }
}

TEST(DesktopRearrangerTest, MovingOutsideTheDesktopsDoesNothing)
{
    const auto control = fiveDesktops(0);
    EXPECT_FALSE(DesktopRearranger(control).moveDesktop(0, 5));
    EXPECT_FALSE(DesktopRearranger(control).moveDesktop(-1, 2));
    // Moving a desktop onto its own place counts as success, yet needs no request.
    EXPECT_TRUE(DesktopRearranger(control).moveDesktop(2, 2));
    EXPECT_TRUE(control->requests.isEmpty());
}

TEST(DesktopRearrangerTest, AddingGivesANewDesktopItsOwnIdentity)
{
    const auto control = fiveDesktops(0);
    DesktopRearranger(control).deleteDesktop(4);
    ASSERT_TRUE(DesktopRearranger(control).addDesktop());
    EXPECT_EQ(control->count, 5);
    // The new desktop gets 106, not the 105 just freed, so it cannot be mistaken for the deleted
    // one.
    EXPECT_EQ(control->identities, (QList<quint64>{101, 102, 103, 104, 106}));
}

TEST(DesktopRearrangerTest, TheWriterOfTheNamesHearsEachNewOrderAtOnceAndOfEachNewCountOnceItIsPublished)
{
    // Names stand by place: the writer hears of a new order before anything reads
    // the desktops again, and once the window manager has the new count, which some
    // publish with names of their own.
    struct Case {
        const char *what;
        std::function<bool(DesktopRearranger &)> operation;
        QStringList told;
    };
    // An order lists the old indexes in their new sequence: deleting 1 gives 0 2 3 4, and moving 3
    // to the front gives 3 0 1 2 4. A move leaves the count alone and an add keeps the order, so
    // neither reports the other.
    const Case cases[] = {
        {"delete", [](DesktopRearranger &r) { return r.deleteDesktop(1); },
         {"names follow 0 2 3 4", "count 4", "names again"}},
        {"move", [](DesktopRearranger &r) { return r.moveDesktop(3, 0); }, {"names follow 3 0 1 2 4"}},
        {"add", [](DesktopRearranger &r) { return r.addDesktop(); }, {"count 6", "names again"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto control = fiveDesktops(1);
        DesktopRearranger rearranger(control);
        // The control also acts as the writer of names, so its log shows name calls and count
        // requests in one sequence.
        rearranger.keepNamesWith(control.get());
        ASSERT_TRUE(c.operation(rearranger));
        QStringList told;
        for (const QString &request : control->requests) {
            if (request.startsWith("names") || request.startsWith("count"))
                told << request;
        }
        EXPECT_EQ(told, c.told);
    }
}
