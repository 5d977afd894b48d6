/*
 * Tests the General settings pane: the launch at login switch, the welcome and tour buttons, and
 * the updates section with the version line. Clicks are checked by what they leave in the
 * settings, on disk or in the hooks of the host services.
 */
#include "Vorlune/settings/SettingsTestSupport.h"

#include "Vorlune/settings/GeneralPane.h"
#include "Vorlune/widgets/ToggleSwitch.h"
#include "Vorlune/settings/UpdateSettingsSection.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>

using namespace vorlune;
using namespace vorlune::app;

using GeneralPaneTest = vorlune::test::SettingsFixture;

// Version and build are filled in separately, so a known version keeps its place when the build is
// missing.
TEST(GeneralPaneVersionTest, MissingPartsShowAsQuestionMarks)
{
    EXPECT_EQ(versionText(QStringLiteral("2.1"), QStringLiteral("57")), QStringLiteral("2.1 (57)"));
    EXPECT_EQ(versionText(QStringLiteral("2.1"), std::nullopt), QStringLiteral("2.1 (?)"));
    EXPECT_EQ(versionText(std::nullopt, std::nullopt), QStringLiteral("? (?)"));
}

TEST_F(GeneralPaneTest, LaunchAtLoginWritesAndRemovesTheAutostartEntryAndFollowsOutsideChanges)
{
    // The command has to be set before the switch is used, as it is written into the autostart
    // entry.
    settings.setLaunchCommand(QStringLiteral("/usr/bin/vorlune"));
    GeneralPane pane(settings, host.services);
    const QString entry = dir.filePath(QStringLiteral("config/autostart/vorlune.desktop"));
    // Stops the test before any click if the entry would lie outside the fixture's own directory,
    // so that a real autostart folder is not written to.
    ASSERT_EQ(AppSettings::autostartFilePath(), entry);
    EXPECT_FALSE(pane.launchAtLogin()->isChecked());

    pane.launchAtLogin()->click();
    // The file is there as soon as the click returns; the switch is read again after settle() to
    // see that it agrees.
    ASSERT_TRUE(QFile::exists(entry));
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("/usr/bin/vorlune"));
    settle();
    EXPECT_TRUE(pane.launchAtLogin()->isChecked());

    pane.launchAtLogin()->click();
    EXPECT_FALSE(QFile::exists(entry));
    settle();
    EXPECT_FALSE(pane.launchAtLogin()->isChecked());

    // Changed through the settings and not the switch, which has to follow.
    settings.setLaunchAtLogin(true);
    settle();
    EXPECT_TRUE(pane.launchAtLogin()->isChecked());
}

TEST_F(GeneralPaneTest, TourAndWelcomeButtonsCallTheirHooksAndDoNothingWithout)
{
    int welcomes = 0;
    int tours = 0;
    // Starts as completed, so that a tour button wrongly clearing the flag without a hook would be
    // noticed.
    settings.setTourCompleted(true);
    {
        // This pane lives in a scope of its own and is gone before the hooks are set.
        GeneralPane bare(settings, host.services);
        bare.welcomeGuideButton()->click();
        bare.tourButton()->click();
        EXPECT_TRUE(settings.tourCompleted());
    }
    host.services.showWelcomeGuide = [&] { ++welcomes; };
    host.services.restartTour = [&] {
        // The flag is already cleared when the hook runs, so a tour started from it does not find
        // itself completed.
        EXPECT_FALSE(settings.tourCompleted());
        ++tours;
    };
    GeneralPane pane(settings, host.services);
    pane.welcomeGuideButton()->click();
    pane.tourButton()->click();
    EXPECT_EQ(welcomes, 1);
    EXPECT_EQ(tours, 1);
    EXPECT_FALSE(settings.tourCompleted());
}

TEST_F(GeneralPaneTest, UpdatesSectionSaysNothingCanCheckAndWhy)
{
    GeneralPane pane(settings, host.services);
    UpdateSettingsSection &updatesSection = *pane.updates();
    // Nothing can look for updates here, so the button is disabled and the section gives the
    // controller's own reason.
    EXPECT_FALSE(updatesSection.checkNow()->isEnabled());
    EXPECT_EQ(updatesSection.lastCheck()->text(), QStringLiteral("Never checked"));
    EXPECT_FALSE(updatesSection.automaticChecks()->isChecked());
    EXPECT_FALSE(updatesSection.automaticDownloads()->isEnabled());
    EXPECT_EQ(updatesSection.reason()->text(), UpdateController::unavailableReason());
    // An empty application version counts as missing and shows as "? (?)". The build is missing in
    // either case.
    EXPECT_EQ(pane.versionLabel()->text(), versionText(QCoreApplication::applicationVersion().isEmpty()
                                                           ? std::nullopt
                                                           : std::optional(QCoreApplication::applicationVersion()),
                                                       std::nullopt));
}
