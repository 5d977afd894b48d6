/*
 * Checks how requests to link or unlink desktops across two displays change the catalog and which
 * toast or alert the user gets. Most requests go through the controller; two tests call its linker
 * directly. A desktop is looked up anew by its space after each action, because linking gives both
 * partners a common key. Outcomes of linking are told in toasts, whereas a desktop that could not
 * be added raises an alert.
 */
#include "Vorlune/board/BoardTestSupport.h"

#include "Vorlune/board/BoardDesktopOperations.h"
#include "Vorlune/board/BoardSurface.h"
#include "Vorlune/board/DesktopLinker.h"
#include "Vorlune/board/BoardController.h"

namespace vorlune::app::test {
namespace {

class DesktopLinkerTest : public BoardControllerFixture {
protected:
    Desktop desktopOfSpace(quint64 id) const
    {
        // Compares space keys, which stay the same when a link replaces the desktop's key. The
        // result is a copy, so call this again after an action to see the new state.
        for (const Desktop &desktop : state->catalog().allDesktops())
            if (desktop.spaceKey == key(id))
                return desktop;
        // Marks the test as failed but does not stop it, so some desktop still has to be returned;
        // the catalog must not be empty.
        ADD_FAILURE() << "no desktop for space " << id;
        return state->catalog().allDesktops().first();
    }
};

TEST_F(DesktopLinkerTest, ASameNamedDesktopOnTheOtherDisplayIsLinkedInsteadOfAddingOne)
{
    buildTwoDisplays(3, 3);
    rename(2, QStringLiteral("Mail"));
    rename(103, QStringLiteral("Mail"));
    makeController();
    // The request asks for a new desktop, but the other display already has one with the same
    // name, and that one is taken. Names are set before the controller is made.
    controller->handleLinkRequest(desktopOfSpace(2), LinkRequest::create(DisplayId{FakeWindowServer::displayB}), nullptr);
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(" | ").toStdString();
    EXPECT_TRUE(desktopOfSpace(2).isLinked());
    EXPECT_EQ(desktopOfSpace(2).key, desktopOfSpace(103).key);
    ASSERT_FALSE(toasts.isEmpty());
    EXPECT_EQ(toasts.last(), QStringLiteral("Right already had “Mail”, so the two are linked; no desktop was added."));
    EXPECT_EQ(durations.last(), 4.0);
}

TEST_F(DesktopLinkerTest, UnlinkingPutsTheDesktopBackOnOneScreen)
{
    buildTwoDisplays(3, 3);
    const QString link = linkMailDesktops();
    makeController();
    controller->handleLinkRequest(desktopOfSpace(2), LinkRequest::unlink(DisplayId{FakeWindowServer::displayB}), nullptr);
    EXPECT_FALSE(desktopOfSpace(2).isLinked());
    EXPECT_EQ(toasts, QStringList{QStringLiteral("“Mail” is back to one screen.")});

    // Cleared so that only the second request is judged: unlinking a desktop that has no partner
    // must stay silent.
    toasts.clear();
    controller->handleLinkRequest(desktopOfSpace(1), LinkRequest::unlink(DisplayId{FakeWindowServer::displayB}), nullptr);
    EXPECT_TRUE(toasts.isEmpty());
    Q_UNUSED(link);
}

TEST_F(DesktopLinkerTest, ASecondLinkSaysTheDesktopIsOnBothScreens)
{
    buildTwoDisplays(3, 3);
    settings->setDisplayLinkMode(DisplayLinkMode::linked);
    rename(3, QStringLiteral("Code"));
    makeController();
    // Goes straight to the linker with a chosen partner, so no desktop is searched for by name or
    // added.
    controller->linker().link(desktopOfSpace(3), key(103), DisplayId{FakeWindowServer::displayB});
    EXPECT_EQ(toasts, QStringList{QStringLiteral("“Code” is now on both screens.")});
}

TEST_F(DesktopLinkerTest, ARefusedLinkIsNotAnnouncedAndSaysWhy)
{
    buildTwoDisplays(3, 3);
    settings->setDisplayLinkMode(DisplayLinkMode::linked);
    makeController();
    // Two desktops of one display cannot be linked.
    controller->handleLinkRequest(desktopOfSpace(1),
                                  LinkRequest::with(DisplayId{FakeWindowServer::displayA}, key(2)), nullptr);
    EXPECT_FALSE(desktopOfSpace(1).isLinked());
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Only desktops on two different displays can be linked.")});
}

TEST_F(DesktopLinkerTest, ALinkToANewDesktopReportsWhenTheLinkFails)
{
    buildTwoDisplays(3, 3);
    makeController();
    Desktop gone = desktopOfSpace(1);
    // A space key that no desktop in the catalog has, as if the desktop had been closed while its
    // partner was being made.
    gone.spaceKey = QStringLiteral("gone");
    // Starts empty, so the comparison below also fails if the callback is never called.
    std::optional<QString> reported;
    controller->linker().finishLinkToNewDesktop({}, DisplayId{FakeWindowServer::displayB}, {}, std::nullopt, gone,
                                                [&](const std::optional<QString> &error) { reported = error; });
    // The error goes to the callback alone; a toast on top would tell the user twice.
    EXPECT_EQ(reported, DesktopLinker::goneText);
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(DesktopLinkerTest, ALinkWithANewDesktopWaitsForTheRunningDesktopJob)
{
    buildTwoDisplays(3, 3);
    BoardDesktopOperations operations(operationServices(), [] { return std::shared_ptr<OverviewDriving>(); });
    makeController();
    controller->setDesktopOperations(&operations);
    // Stands for a deletion in progress. The request is then turned down with an alert, not
    // queued, and desktop 1 stays unlinked.
    operations.deleting = true;
    controller->handleLinkRequest(desktopOfSpace(1), LinkRequest::create(DisplayId{FakeWindowServer::displayB}), nullptr);
    EXPECT_EQ(alerts, QStringList{QStringLiteral("Could not add a desktop: ") + boardtext::stillDeleting()});
    EXPECT_FALSE(desktopOfSpace(1).isLinked());
    // The controller was given the address of a local object and outlives this function, so it has
    // to let go before the object is destroyed.
    controller->setDesktopOperations(nullptr);
}

TEST_F(DesktopLinkerTest, WithoutAWayToAddADesktopTheBoardSaysSo)
{
    buildTwoDisplays(3, 3);
    makeController();
    controller->open();
    // This time the request comes from an open surface: the Board must be closed and exactly one
    // alert raised.
    controller->handleLinkRequest(desktopOfSpace(1), LinkRequest::create(DisplayId{FakeWindowServer::displayB}),
                                  controller->surfaces().first());
    EXPECT_FALSE(controller->isVisible());
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.first().startsWith(QStringLiteral("Could not add a desktop: ")));
}

} // namespace
} // namespace vorlune::app::test
