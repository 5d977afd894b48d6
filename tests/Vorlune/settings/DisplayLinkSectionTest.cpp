/*
 * Checks the section that chooses between independent and linked desktops and explains the choice.
 * A test prepares the fakes and the settings, calls start() to build the app state on them, and
 * then reads the section's texts, either alone or inside the Desktops pane. In the first test
 * sync() is called after each change so that the section reads the settings and the catalog again.
 */
#include "Vorlune/FakeAppStateTest.h"

#include "Vorlune/settings/DesktopsPane.h"
#include "Vorlune/widgets/FakeAlerts.h"
#include "Vorlune/settings/DisplayLinkSection.h"
#include "Vorlune/settings/SettingsRouter.h"
#include "core/catalog/DesktopCatalog.h"
#include "platform/fake/FakeWindowServer.h"

#include <QLabel>
#include <QPushButton>

using namespace vorlune;
using namespace vorlune::app;
using fake::FakeWindowServer;

namespace {

class DisplayLinkSectionTest : public vorlune::test::FakeAppStateTest {
protected:
    // Separate from SetUp() because the app state is built on the fakes and settings as they are
    // at this moment. A test that needs another arrangement of displays makes it first.
    void start() { state = std::make_unique<AppState>(*settings, fakes.quietEnvironment()); }

    // Finds a desktop by its space, which stays the same when linking gives the desktop another
    // key. An unknown id gives an empty Desktop.
    Desktop desktopOfSpace(quint64 id) const
    {
        for (const Desktop &desktop : state->catalog().allDesktops()) {
            if (desktop.spaceKey == FakeWindowServer::spaceUuid(id))
                return desktop;
        }
        return {};
    }
};

} // namespace

TEST_F(DisplayLinkSectionTest, TheModeIsChosenAndExplainedAndLinkedModeSumsUpEachDisplay)
{
    start();
    DisplayLinkSection section(*settings, state->catalog());
    EXPECT_FALSE(section.sharedDesktops());
    EXPECT_TRUE(section.independentButton()->isChecked());
    EXPECT_TRUE(section.explanation()->text().startsWith(QStringLiteral("Every display has its own desktops")));
    // The section is never shown, so isVisible() would be false either way; isHidden() tells
    // whether the label itself was hidden.
    EXPECT_TRUE(section.summary()->isHidden());

    section.linkedButton()->click();
    EXPECT_EQ(settings->displayLinkMode(), DisplayLinkMode::linked);
    section.sync();
    EXPECT_TRUE(section.explanation()->text().startsWith(QStringLiteral("You choose which desktops belong together")));
    ASSERT_FALSE(section.summary()->isHidden());
    // The display names come from the catalog, so the expected text does not depend on what the
    // fake calls them.
    const QString names = state->catalog().displays().at(0).name + QStringLiteral(": 3, ")
        + state->catalog().displays().at(1).name + QStringLiteral(": 3. ");
    EXPECT_EQ(section.summary()->text(), QStringLiteral("Desktops per display: ") + names
                                             + QStringLiteral("Nothing is linked yet. Use the Board's New Desktop "
                                                              "button if a display needs one more to link to."));

    // Links the first desktops of both displays. The count is worded for one pair and written as a
    // number from the second on.
    ASSERT_TRUE(state->catalog().links().link(desktopOfSpace(1), FakeWindowServer::spaceUuid(101), FakeWindowServer::displayB));
    section.sync();
    EXPECT_TRUE(section.summary()->text().contains(QStringLiteral(". One pair is linked. ")));
    ASSERT_TRUE(state->catalog().links().link(desktopOfSpace(2), FakeWindowServer::spaceUuid(102), FakeWindowServer::displayB));
    section.sync();
    EXPECT_TRUE(section.summary()->text().contains(QStringLiteral(". 2 pairs are linked. ")));
}

TEST_F(DisplayLinkSectionTest, OneSharedSetOfDesktopsIsSaidInOneLineEvenInTheDesktopsPane)
{
    fakes.useOneDisplay(4);
    // Linked mode is stored although there is a single display. The section must then put the
    // shared text first and hide the mode picker, yet leave the stored choice as it is.
    settings->setDisplayLinkMode(DisplayLinkMode::linked);
    start();
    vorlune::test::FakeAlerts alerts;
    SettingsRouter router;
    DesktopsPane pane(state->catalog(), router, nullptr, alerts);
    EXPECT_EQ(pane.displayLinkSection(), nullptr);
    // The pane has no link section until it is given the settings.
    pane.setLinking(settings.get(), {});
    ASSERT_NE(pane.displayLinkSection(), nullptr);
    DisplayLinkSection &section = *pane.displayLinkSection();
    EXPECT_TRUE(section.sharedDesktops());
    EXPECT_TRUE(section.modePicker()->isHidden());
    EXPECT_EQ(section.explanation()->text(), DisplayLinkSection::sharedText);
    EXPECT_TRUE(section.summary()->isHidden());
    EXPECT_EQ(pane.linkedPairingSection(), nullptr);
    EXPECT_EQ(settings->displayLinkMode(), DisplayLinkMode::linked);
}
