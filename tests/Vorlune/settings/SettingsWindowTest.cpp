/*
 * Checks the settings window from its plain geometry functions up to the live window that
 * SettingsHost opens over the fixture's fake state. A call to host.open() moves the router, and
 * the window's sidebar, pane and shownTab() then agree with the router's tab; a selection made in
 * the sidebar travels the other way. Within a test the host keeps one window, so later open()
 * calls reuse it and the checks depend on the calls before them. Closing is covered too: the tab
 * and frame survive it, while the periodic catalog refresh stops.
 */
#include "Vorlune/settings/SettingsTestSupport.h"

#include "Vorlune/settings/OnScreenPane.h"
#include "Vorlune/settings/VoicePane.h"

#include "Vorlune/settings/GeneralPane.h"
#include "Vorlune/settings/SwitchingPane.h"
#include "core/catalog/DesktopCatalog.h"

#include <QApplication>
#include <QListWidget>

using namespace vorlune;
using namespace vorlune::app;

namespace {

// Compares the exact text of each row, section headers included, and gives the first match, or
// null when there is none.
QListWidgetItem *sidebarItem(QListWidget &sidebar, const QString &title)
{
    for (int row = 0; row < sidebar.count(); ++row) {
        if (sidebar.item(row)->text() == title)
            return sidebar.item(row);
    }
    return nullptr;
}

// Returns a list rather than one title, so that comparing it with a one-element list fails both
// when nothing is selected and when an old selection stays beside the new one.
QStringList selectedTitles(QListWidget &sidebar)
{
    QStringList titles;
    for (QListWidgetItem *item : sidebar.selectedItems())
        titles << item->text();
    return titles;
}

} // namespace

TEST(SettingsWindowGeometryTest, ContentSizeFollowsTheVisibleAreaWithinItsBounds)
{
    // The expected sizes fit the area less 80 in width and 120 in height, with the width capped at
    // 900 and the height held between 560 and 940. For 1440 x 875 that gives 1360, cut to 900, and
    // 755; for 800 x 600 it gives 720, and 480 raised to 560. Without an area the size is 900 x
    // 780.
    const struct {
        std::optional<QRect> area;
        QSize size;
    } cases[] = {
        {QRect(0, 0, 1440, 875), QSize(900, 755)}, {QRect(0, 25, 2560, 1415), QSize(900, 940)},
        {QRect(0, 0, 1024, 640), QSize(900, 560)}, {QRect(0, 0, 800, 600), QSize(720, 560)},
        {std::nullopt, QSize(900, 780)},
    };
    for (const auto &c : cases) {
        // Packs the size into one number that names the failing case: 900 x 755 shows as 9000755.
        SCOPED_TRACE(c.size.width() * 10000 + c.size.height());
        EXPECT_EQ(settingsContentSize(c.area), c.size);
    }
}

TEST(SettingsWindowGeometryTest, FittingMovesAndShrinksTheFrameIntoTheVisibleArea)
{
    // The area spans x from 0 to 1000 and y from 30 to 730. The second frame would end at 1200 and
    // 900, so its origin becomes 1000 - 400 = 600 and 730 - 300 = 430 while its size stays.
    const QRect area(0, 30, 1000, 700);
    const struct {
        QRect frame;
        QRect fitted;
    } cases[] = {
        {QRect(100, 100, 400, 300), QRect(100, 100, 400, 300)}, // inside: unchanged
        {QRect(800, 600, 400, 300), QRect(600, 430, 400, 300)}, // off the far edges: moved in
        {QRect(-50, 0, 400, 300), QRect(0, 30, 400, 300)},      // off the near edges
        {QRect(-200, 10, 1400, 900), QRect(0, 30, 1000, 700)},  // larger: shrunk, near edges win
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.frame.x());
        EXPECT_EQ(fittedFrame(c.frame, area), c.fitted);
    }
}

TEST(SettingsTabTest, RawValuesRoundTripAndUnknownGivesNone)
{
    for (SettingsTab tab : allSettingsTabs())
        EXPECT_EQ(settingsTabFromRaw(settingsTabRawValue(tab)), tab);
    EXPECT_EQ(settingsTabRawValue(SettingsTab::onScreen), QStringLiteral("onScreen"));
    // Differs from the raw value only in the case of its first letter: the lookup is
    // case-sensitive and reports no tab instead of falling back to one.
    EXPECT_EQ(settingsTabFromRaw(QStringLiteral("OnScreen")), std::nullopt);
}

using SettingsWindowTest = vorlune::test::SettingsFixture;

TEST_F(SettingsWindowTest, NothingOpensBeforeTheStartUpHandsOverItsState)
{
    // The fixture has already filled the services, so the catalog is taken out again. open() has
    // to give up before it touches the router: neither the general tab nor the key "k" may be left
    // there for a later call.
    host.services.catalog = nullptr;
    host.open(SettingsTab::general, QStringLiteral("k"));
    EXPECT_EQ(host.window(), nullptr);
    EXPECT_EQ(host.router.tab(), SettingsTab::desktops);
    EXPECT_EQ(host.router.focusKey(), std::nullopt);
}

TEST_F(SettingsWindowTest, OpeningAgainShowsTheSameWindowAndOnlyUpdatesTheRouter)
{
    host.open(SettingsTab::general);
    SettingsWindow *window = host.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Vorlune Settings"));
    EXPECT_EQ(window->shownTab(), SettingsTab::general);
    EXPECT_NE(qobject_cast<GeneralPane *>(window->pane()), nullptr);

    // Without a tab, open() keeps the one already shown.
    host.open();
    EXPECT_EQ(host.window(), window);
    EXPECT_EQ(window->shownTab(), SettingsTab::general);

    host.open(SettingsTab::desktops, QStringLiteral("uuid-2"));
    EXPECT_EQ(host.window(), window);
    EXPECT_EQ(window->shownTab(), SettingsTab::desktops);
    EXPECT_EQ(host.router.focusKey(), QStringLiteral("uuid-2"));
    // A focus key belongs to a single request. This call names none, so the earlier "uuid-2" must
    // go, or the pane would be pointed at that desktop again.
    host.open();
    EXPECT_EQ(host.router.focusKey(), std::nullopt);

    // Counts over the whole application, which also catches a second window that the host no
    // longer points to.
    int windows = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        windows += qobject_cast<SettingsWindow *>(widget) ? 1 : 0;
    EXPECT_EQ(windows, 1);
}

TEST_F(SettingsWindowTest, SidebarSwitchesPanesAndAlwaysKeepsOneSelected)
{
    host.open(SettingsTab::general);
    SettingsWindow *window = host.window();
    QListWidget &sidebar = *window->sidebar();
    EXPECT_EQ(selectedTitles(sidebar), QStringList{QStringLiteral("General")});

    // Selects the item directly, without calling the router, so the router's tab can only change
    // through the window's own handling of the selection.
    sidebarItem(sidebar, QStringLiteral("Switching"))->setSelected(true);
    EXPECT_EQ(host.router.tab(), SettingsTab::switching);
    EXPECT_NE(qobject_cast<SwitchingPane *>(window->pane()), nullptr);
    EXPECT_EQ(selectedTitles(sidebar), QStringList{QStringLiteral("Switching")});

    // An empty selection is not a choice of tab: the router keeps switching, and the sidebar has
    // to select that row again.
    sidebar.clearSelection();
    EXPECT_EQ(host.router.tab(), SettingsTab::switching);
    EXPECT_EQ(selectedTitles(sidebar), QStringList{QStringLiteral("Switching")});

    // Section headers cannot be chosen.
    QListWidgetItem *header = sidebarItem(sidebar, QStringLiteral("Extras"));
    ASSERT_NE(header, nullptr);
    EXPECT_FALSE(header->flags() & Qt::ItemIsSelectable);

    // From outside, as the Board's settings link does.
    host.open(SettingsTab::onScreen);
    EXPECT_EQ(selectedTitles(sidebar), QStringList{QStringLiteral("On Screen")});
    EXPECT_EQ(window->shownTab(), SettingsTab::onScreen);
    EXPECT_NE(qobject_cast<OnScreenPane *>(window->pane()), nullptr);

    // Closing only hides the window as far as the tab goes; reopening without a tab finds On
    // Screen again.
    window->close();
    host.open();
    EXPECT_EQ(window->shownTab(), SettingsTab::onScreen);
}

TEST_F(SettingsWindowTest, PanesOfOtherPartsArePluggedInByTab)
{
    // The factory is registered before open(), which needs it to build the pane for this tab. The
    // voice tab has no entry here and still gets its VoicePane.
    host.services.panes[SettingsTab::automations] = [] {
        auto *pane = new QWidget;
        pane->setObjectName(QStringLiteral("automationsPane"));
        return pane;
    };
    host.open(SettingsTab::automations);
    ASSERT_NE(host.window()->pane(), nullptr);
    EXPECT_EQ(host.window()->pane()->objectName(), QStringLiteral("automationsPane"));
    host.open(SettingsTab::voice);
    EXPECT_NE(qobject_cast<VoicePane *>(host.window()->pane()), nullptr);
}

TEST_F(SettingsWindowTest, TheFrameIsRememberedAcrossClosingAndLaterRuns)
{
    host.open(SettingsTab::general);
    SettingsWindow *window = host.window();
    // The height of 450 is below the 560 that settingsContentSize() goes down to, so this also
    // shows that a remembered frame comes back without being raised to that bound.
    const QRect moved(40, 30, 730, 450);
    window->setGeometry(moved);
    window->close();
    EXPECT_FALSE(window->isVisible());

    host.open();
    EXPECT_EQ(host.window(), window);
    EXPECT_EQ(window->geometry(), moved);

    // Writes the preferences out first, because the second AppSettings reads the same file as a
    // later run would. The frame is stored as x, y, width and height separated by spaces.
    settings.sync();
    AppSettings later(dir.filePath(QStringLiteral("preferences.json")));
    EXPECT_EQ(later.value(SettingsWindow::frameKey).toString(), QStringLiteral("40 30 730 450"));
    EXPECT_EQ(window->storedFrame(), moved);
}

TEST_F(SettingsWindowTest, CatalogRefreshesEveryTwoSecondsOnlyWhileShown)
{
    DesktopCatalog &catalog = state.catalog();
    host.open(SettingsTab::general);
    EXPECT_TRUE(catalog.isPeriodicRefreshRunning());
    EXPECT_EQ(catalog.periodicRefreshInterval(), std::chrono::milliseconds(2000));

    // Drops the lines logged so far, so the comparison below sees only what closing writes.
    logLines.clear();
    host.window()->close();
    EXPECT_FALSE(catalog.isPeriodicRefreshRunning());
    // The count is read after the close. It matches the logged number only if no refresh happens
    // in between.
    EXPECT_EQ(logLines, QStringList{QStringLiteral("Vorlune: settings closed; periodic refresh stopped after %1 "
                                                   "catalog refreshes")
                                        .arg(catalog.refreshCount())});

    host.open();
    EXPECT_TRUE(catalog.isPeriodicRefreshRunning());
}

// Pictures of the finished panes for a person to look at; only when asked for.
TEST_F(SettingsWindowTest, SavesPicturesOfThePanesWhenAskedTo)
{
    const QString folder = qEnvironmentVariable("VORLUNE_SNAPSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "set VORLUNE_SNAPSHOT_DIR to save the pictures";
    // Set before the window opens, so the pictures include the rows for a missing permission and
    // for the modifier tap.
    probe.inputControl = false;
    settings.setBoardModifierTap(true);
    host.open(SettingsTab::general);
    SettingsWindow *window = host.window();
    window->resize(900, 1500);
    settle();
    // save() does not create folders, so the named folder must already exist or this check fails.
    EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/settings-general.png")));
    host.open(SettingsTab::switching);
    window->resize(900, 1900);
    settle();
    EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/settings-switching.png")));
    // Gives the first desktop a custom name, then opens the tab with the second one as its focus,
    // so one picture shows both.
    ASSERT_TRUE(state.catalog().rename(state.catalog().allDesktops().value(0).key, QStringLiteral("Mail")).has_value());
    host.open(SettingsTab::desktops, state.catalog().allDesktops().value(1).key);
    window->resize(900, 700);
    settle();
    EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/settings-desktops.png")));
    for (const auto &[tab, file] : {std::pair{SettingsTab::onScreen, QStringLiteral("/settings-onscreen.png")},
                                    std::pair{SettingsTab::voice, QStringLiteral("/settings-voice.png")}}) {
        host.open(tab);
        window->resize(900, 1700);
        settle();
        EXPECT_TRUE(window->grab().save(folder + file));
    }
}
