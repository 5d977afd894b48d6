/*
 * Checks the tray menu, its submenus, the icon and the missing-tray warning on an AppState made of
 * fakes. The fixture gives TrayController the state's own catalog, switcher and automations, fake
 * alerts and a manual clock, so a triggered switch runs through to the fake window server and the
 * controller's time moves only when a test advances it. Menus are built on request and read back
 * as lists of titles. Switches and automation runs finish later than the call, so the tests poll
 * for their result.
 */
#include "Vorlune/FakeAppStateTest.h"

#include "Vorlune/state/AppSettings.h"
#include "Vorlune/input/GlobalShortcuts.h"
#include "Vorlune/tray/TrayController.h"
#include "Vorlune/widgets/FakeAlerts.h"
#include "Vorlune/tray/TrayPlacement.h"
#include "Vorlune/widgets/DesktopIcon.h"
#include "Vorlune/state/ShortcutNames.h"
#include "core/automations/AutomationRunner.h"
#include "core/automations/AutomationStore.h"
#include "core/catalog/DesktopCatalog.h"
#include "core/switching/SpaceSwitcher.h"
#include "platform/fake/ManualClock.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <mutex>

#include <X11/keysym.h>

using namespace vorlune;
using namespace vorlune::app;
using fake::FakeWindowServer;
using vorlune::test::waitUntil;

namespace {

// Flattens a menu for comparison: separators become "--", and actions without text are left out,
// so the list cannot show that such an action exists.
QStringList titles(const QMenu &menu)
{
    QStringList result;
    for (const QAction *action : menu.actions()) {
        if (action->isSeparator())
            result << QStringLiteral("--");
        else if (!action->text().isEmpty())
            result << action->text();
    }
    return result;
}

// The match is on the whole text, including a shortcut shown after the name or an ellipsis. No
// match gives null.
QAction *actionTitled(const QMenu &menu, const QString &title)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

class TrayControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        settings = std::make_unique<AppSettings>(dir.filePath(QStringLiteral("preferences.json")));
        auto env = fakes.environment();
        // Toasts from the state and from the controller land in one list, so a failure reported by
        // both would show up twice.
        env.showToast = [this](const QString &text, double) { toasts << text; };
        state = std::make_unique<AppState>(*settings, std::move(env));
        engine = std::make_shared<vorlune::test::LandingEngine>(*fakes.server);
        // The override leaves the switcher a single engine, which acts on the fake server and can
        // be told to refuse.
        state->switcher().engineOverride = QList<std::shared_ptr<SpaceSwitching>>{engine};
        shortcuts = std::make_unique<GlobalShortcuts>(*settings, nullptr);
        controller = std::make_unique<TrayController>(TrayController::Services{
            *settings, state->catalog(), state->provider(), state->switcher(), state->automations(),
            [this](const Automation &automation) { state->runAutomation(automation); }, SwitchActions::of(*state),
            alerts, shortcuts.get(), nullptr, clock});
        controller->showToast = [this](const QString &text, double) { toasts << text; };
        // Read at each call, so a test can make the tray vanish by changing trayShown.
        controller->isItemOnScreen = [this] { return trayShown; };
    }

    QString key(int display, int index) const
    {
        return state->catalog().displays().value(display).desktops.value(index).key;
    }

    // The temporary folder comes before the fakes that take its path, and the controller after the
    // state, shortcuts, alerts and clock it is given, so in the reverse order of destruction it
    // goes before them.
    QTemporaryDir dir;
    vorlune::test::FakeAppEnvironment fakes{dir.path()};
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<AppState> state;
    std::shared_ptr<vorlune::test::LandingEngine> engine;
    std::unique_ptr<GlobalShortcuts> shortcuts;
    vorlune::test::FakeAlerts alerts;
    std::shared_ptr<fake::ManualClock> clock = std::make_shared<fake::ManualClock>();
    std::unique_ptr<TrayController> controller;
    QStringList toasts;
    bool trayShown = true;
};

} // namespace

TEST_F(TrayControllerTest, ListsEachDisplaysDesktopsWithTheCurrentOneChecked)
{
    ASSERT_EQ(state->catalog().displays().size(), 2);
    ASSERT_TRUE(state->catalog().rename(key(0, 0), QStringLiteral("Mail")));
    ASSERT_TRUE(state->catalog().rename(key(0, 1), QStringLiteral("Write")));
    state->catalog().setDimmed(true, key(0, 1));
    shortcuts->setCombination(desktopShortcutName(key(0, 0)), KeyCombination{XK_F5, modifier::control});
    shortcuts->setCombination(desktopShortcutName(key(0, 1)), KeyCombination{XK_F6, modifier::control});

    QMenu menu;
    controller->rebuildMenu(menu);
    const QStringList shown = titles(menu);
    const QString left = state->catalog().displays().value(0).name;
    const QString right = state->catalog().displays().value(1).name;
    const qsizetype leftAt = shown.indexOf(left);
    ASSERT_GE(leftAt, 0) << shown.join(" | ").toStdString();
    // The five entries are the display's heading, the line for the current desktop and its three
    // desktops. Write was given Ctrl+F6 and dimmed, and its title shows no shortcut.
    EXPECT_EQ(shown.mid(leftAt, 5),
              (QStringList{left, QStringLiteral("    Current: Mail"), QStringLiteral("Mail   Ctrl+F5"),
                           QStringLiteral("Write"), QStringLiteral("Desktop 3")}));
    EXPECT_GT(shown.indexOf(right), leftAt);
    EXPECT_TRUE(actionTitled(menu, QStringLiteral("Mail   Ctrl+F5"))->isChecked());
    EXPECT_FALSE(actionTitled(menu, QStringLiteral("Write"))->isChecked());
    // A dimmed desktop is drawn greyed and still opens its submenu.
    EXPECT_EQ(controller->greyedTitles(), QStringList{QStringLiteral("Write")});
    EXPECT_TRUE(actionTitled(menu, QStringLiteral("Write"))->isEnabled());
    EXPECT_FALSE(actionTitled(menu, left)->isEnabled());
    // The application's own items; the ones of parts not built yet stay out.
    EXPECT_TRUE(shown.contains(QStringLiteral("Rename Current Desktop…")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Quit Vorlune")));
    EXPECT_FALSE(shown.contains(QStringLiteral("Listen")));
    // No switch has been made yet, so there is nowhere to jump back to.
    EXPECT_FALSE(actionTitled(menu, QStringLiteral("Jump Back"))->isEnabled());
}

TEST_F(TrayControllerTest, SubmenusOfferWhatFitsTheDesktop)
{
    ASSERT_TRUE(state->catalog().rename(key(0, 1), QStringLiteral("Write")));
    QMenu menu;
    controller->rebuildMenu(menu);

    const Desktop current = *state->catalog().displays().value(0).current();
    // With no parent given, the unique_ptr is the submenu's owner.
    std::unique_ptr<QMenu> ofCurrent(controller->desktopSubmenu(current, nullptr));
    // The current desktop needs no switch entry, and without a name there is nothing to remove.
    EXPECT_EQ(titles(*ofCurrent), QStringList{QStringLiteral("Name…")});

    const Desktop named = state->catalog().displays().value(0).desktops.value(1);
    std::unique_ptr<QMenu> ofNamed(controller->desktopSubmenu(named, nullptr));
    EXPECT_EQ(titles(*ofNamed), (QStringList{QStringLiteral("Switch to This Desktop"), QStringLiteral("--"),
                                            QStringLiteral("Rename…"), QStringLiteral("Hide from Indicators (Dim)"),
                                            QStringLiteral("--"), QStringLiteral("Remove Name")}));

    // Given only a colour, a desktop has something stored but no name yet.
    state->catalog().setColor(QStringLiteral("#FF8800"), key(0, 2));
    // Fetched after setColor(), since a Desktop taken earlier would be a copy without the colour.
    const Desktop coloured = *state->catalog().desktopForKey(key(0, 2));
    ASSERT_TRUE(coloured.hasRecord());
    std::unique_ptr<QMenu> ofColoured(controller->desktopSubmenu(coloured, nullptr));
    EXPECT_EQ(titles(*ofColoured).mid(0, 3), (QStringList{QStringLiteral("Switch to This Desktop"), QStringLiteral("--"),
                                                         QStringLiteral("Name…")}));
}

TEST_F(TrayControllerTest, SwitchesFromTheMenuAndReportsFailures)
{
    const Desktop target = state->catalog().displays().value(0).desktops.value(2);
    std::unique_ptr<QMenu> submenu(controller->desktopSubmenu(target, nullptr));
    actionTitled(*submenu, QStringLiteral("Switch to This Desktop"))->trigger();
    EXPECT_TRUE(waitUntil([&] { return fakes.server->display(FakeWindowServer::displayA)->current == target.space.id.raw; }));
    QMenu menu;
    // The catalog learns of the finished switch at refresh(), so each attempt refreshes it and
    // rebuilds the menu until Jump Back becomes available.
    EXPECT_TRUE(waitUntil([&] {
        state->catalog().refresh();
        controller->rebuildMenu(menu);
        return actionTitled(menu, QStringLiteral("Jump Back"))->isEnabled();
    }));
    EXPECT_TRUE(toasts.isEmpty());

    // From here the engine refuses switches on display A as if the screen were locked, and the
    // failure has to reach the user as a single toast.
    engine->refuse.emplace(FakeWindowServer::displayA, SwitchFailure(SwitchError::Kind::screenLocked));
    const Desktop other = state->catalog().displays().value(0).desktops.value(0);
    std::unique_ptr<QMenu> otherMenu(controller->desktopSubmenu(other, nullptr));
    actionTitled(*otherMenu, QStringLiteral("Switch to This Desktop"))->trigger();
    EXPECT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Could not switch: Linux does not change desktops while the screen is locked.")});
}

TEST_F(TrayControllerTest, RemoveNameClearsTheShortcutBeforeTheName)
{
    ASSERT_TRUE(state->catalog().rename(key(0, 1), QStringLiteral("Write")));
    const QString named = key(0, 1);
    shortcuts->setCombination(desktopShortcutName(named), KeyCombination{XK_F6, modifier::control});
    // Taken after the rename, because the submenu offers Remove Name according to the Desktop it
    // is given.
    const Desktop desktop = *state->catalog().desktopForKey(named);
    std::unique_ptr<QMenu> submenu(controller->desktopSubmenu(desktop, nullptr));
    actionTitled(*submenu, QStringLiteral("Remove Name"))->trigger();
    // The shortcut is stored under a name made from the desktop's key, so a missing catalog record
    // does not by itself show that the shortcut is gone too; both are checked.
    EXPECT_FALSE(shortcuts->combination(desktopShortcutName(named)));
    EXPECT_FALSE(state->catalog().desktopForKey(named)->record);
}

TEST_F(TrayControllerTest, ListsOrphansAndOnClickAutomationsWhenThereAreAny)
{
    controller->openDesktopSettings = [](const QString &) {};
    ASSERT_TRUE(state->catalog().rename(key(0, 2), QStringLiteral("Gone")));
    // The third desktop vanishes from the fake server while its name stays in the catalog, which
    // makes it the one named desktop not present.
    fakes.server->display(FakeWindowServer::displayA)->spaces.removeLast();
    state->catalog().refresh();
    ASSERT_TRUE(state->catalog().currentDesktop());
    ASSERT_TRUE(state->automations().upsert(
        {QStringLiteral("a1"), state->catalog().currentDesktop()->key, QStringLiteral("Morning"), QStringLiteral("sun.max"),
         AutomationTrigger::onClick, false, {AutomationAction::openApp(QStringLiteral("firefox"))}}));
    QMenu menu;
    controller->rebuildMenu(menu);
    EXPECT_TRUE(titles(menu).contains(QStringLiteral("1 named desktop not currently present")));
    QAction *run = actionTitled(menu, QStringLiteral("Run"));
    ASSERT_TRUE(run && run->menu());
    EXPECT_EQ(titles(*run->menu()), QStringList{QStringLiteral("Morning")});
}

TEST_F(TrayControllerTest, EachRunItemShowsItsAutomationsOwnSymbolAndRunsIt)
{
    // The symbols are drawn with an icon font; without it there would be no images to compare, so
    // the test is skipped.
    if (!DesktopIcon::loadFont())
        GTEST_SKIP() << "fonts-material-design-icons-iconfont is not installed";
    const QString current = state->catalog().currentDesktop()->key;
    const auto onClick = [&](const char *id, const char *symbol) {
        // A run of this action only waits, so triggering the item starts nothing outside the test.
        return Automation{QString::fromLatin1(id), current, QString::fromLatin1(id), QString::fromLatin1(symbol),
                          AutomationTrigger::onClick, true, {AutomationAction::wait(1)}};
    };
    for (const Automation &automation :
         {onClick("Focus", "moon.fill"), onClick("Meeting", "video.fill"), onClick("Odd", "no.such.symbol")})
        ASSERT_TRUE(state->automations().upsert(automation));
    QMenu menu;
    controller->rebuildMenu(menu);
    QAction *run = actionTitled(menu, QStringLiteral("Run"));
    ASSERT_TRUE(run && run->menu());
    EXPECT_FALSE(run->icon().isNull());

    // Two icons made separately have different cache keys even when they look the same, so they
    // are compared by pixels.
    const auto image = [](const QIcon &icon) { return icon.pixmap(32).toImage(); };
    const QColor ink = menu.palette().color(QPalette::Text);
    QAction *focus = actionTitled(*run->menu(), QStringLiteral("Focus"));
    QAction *meeting = actionTitled(*run->menu(), QStringLiteral("Meeting"));
    QAction *odd = actionTitled(*run->menu(), QStringLiteral("Odd"));
    ASSERT_TRUE(focus && meeting && odd);
    EXPECT_EQ(image(focus->icon()), image(DesktopIcon::symbolIcon(u"moon.fill", ink, 32)));
    EXPECT_EQ(image(meeting->icon()), image(DesktopIcon::symbolIcon(u"video.fill", ink, 32)));
    // Keeps the two checks above from passing if both symbols were drawn alike.
    EXPECT_NE(image(focus->icon()), image(meeting->icon()));
    EXPECT_TRUE(odd->icon().isNull()) << "a symbol without artwork gives an item without an image";

    // The runner reports from its own thread.
    std::mutex lock;
    QStringList ran;
    state->automationRunner().onReport = [&](const AutomationRunReport &report) {
        const std::lock_guard held(lock);
        ran << report.automation;
    };
    meeting->trigger();
    QElapsedTimer timer;
    timer.start();
    const auto reported = [&] {
        const std::lock_guard held(lock);
        return !ran.isEmpty();
    };
    // The loop keeps handling events while it waits and gives up after ten seconds; a run that
    // does not report then fails the comparison below instead of hanging the test.
    while (!reported() && timer.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const std::lock_guard held(lock);
    EXPECT_EQ(ran, QStringList{QStringLiteral("Meeting")});
}

TEST_F(TrayControllerTest, TitleBecomesTheTooltipAndTheUnsupportedStateSaysSo)
{
    ASSERT_TRUE(state->catalog().rename(key(0, 0), QStringLiteral("Mail")));
    controller->install();
    settings->setShowColorsInTray(false);
    controller->refresh();
    EXPECT_EQ(controller->title().plainText(), QStringLiteral("Mail"));
    EXPECT_TRUE(controller->tooltip().contains(QStringLiteral("Mail")));

    // Mail is still the current desktop; the unsupported state overrides both the tooltip and the
    // title.
    controller->isUnsupported = true;
    controller->refresh();
    EXPECT_EQ(controller->tooltip(), TrayController::unsupportedTooltip);
    EXPECT_TRUE(controller->title().isEmpty());
}

TEST_F(TrayControllerTest, AnItemShownAtStartTakesTheCurrentDesktopAndTheMenuOnceInstalled)
{
    std::unique_ptr<QSystemTrayIcon> shown = TrayController::plainItem();
    // Kept to compare with after the move: install() must take over this very item, not create a
    // second one, and give it an icon, a tooltip and the menu.
    QSystemTrayIcon *item = shown.get();
    const qint64 plain = item->icon().cacheKey();
    EXPECT_EQ(item->contextMenu(), nullptr);
    ASSERT_TRUE(state->catalog().rename(key(0, 0), QStringLiteral("Mail")));

    controller->install(std::move(shown));
    EXPECT_EQ(controller->statusItem(), item);
    EXPECT_NE(item->icon().cacheKey(), plain);
    EXPECT_TRUE(item->toolTip().contains(QStringLiteral("Mail")));
    EXPECT_EQ(item->contextMenu(), controller->menu());
}

TEST_F(TrayControllerTest, TrayIconOfADesktopIsTheSameIconEachTime)
{
    controller->install();
    controller->refresh();
    // A cache key belongs to one icon's data, so an equal key proves reuse, while an icon drawn
    // again with the same look would have a new key.
    const qint64 first = controller->statusItem()->icon().cacheKey();
    const auto icon = [&] {
        controller->refresh();
        return controller->statusItem()->icon().cacheKey();
    };
    state->switchTo(key(0, 1), {});
    EXPECT_TRUE(waitUntil([&] { return icon() != first; })) << "the icon stayed as it was";
    state->switchTo(key(0, 0), {});
    EXPECT_TRUE(waitUntil([&] { return icon() == first; })) << "the first desktop's icon came back as another";
}

TEST_F(TrayControllerTest, LooksForATrayThreeAndTwelveSecondsAfterInstallingAndGivesAGoneOneTimeToComeBack)
{
    // When the tray is there at each look (the first at install), and how many warnings
    // there are after each: a tray that showed the item and is gone at twelve seconds is
    // looked at again once it has had the time to come back.
    const struct {
        const char *name;
        bool trayAtThree;
        bool trayAtTwelve;
        bool trayOnceBack;
        int warningsAfterThree;
        int warningsAfterTwelve;
        int warningsOnceBack;
    } cases[] = {
        {"no tray at all", false, false, false, 1, 1, 1},
        {"a tray that goes", true, false, false, 0, 0, 1},
        {"a tray that restarts", true, false, true, 0, 0, 0},
        {"a tray that comes", false, true, true, 1, 1, 1},
        {"a tray all along", true, true, true, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The mark that a warning was given lives in the settings the cases share; left in place,
        // it would silence the next case.
        settings->remove(TrayController::warnedMissingItemKey);
        TrayController tray(TrayController::Services{
            *settings, state->catalog(), state->provider(), state->switcher(), state->automations(),
            [](const Automation &) {}, SwitchActions::of(*state), alerts, shortcuts.get(), nullptr, clock});
        int warnings = 0;
        tray.onItemMissing = [&] { ++warnings; };
        bool shown = c.trayAtThree;
        // Set before install(), which takes the first look.
        tray.isItemOnScreen = [&] { return shown; };
        tray.install();

        // The steps stop half a second before each look and then reach it: 2.5 + 0.5 = 3 seconds,
        // then 8.5 + 0.5 more make 12. This pins the moment as well as the number of warnings.
        clock->advance(2.5);
        EXPECT_EQ(warnings, 0);
        clock->advance(0.5);
        EXPECT_EQ(warnings, c.warningsAfterThree);
        shown = c.trayAtTwelve;
        clock->advance(8.5);
        EXPECT_EQ(warnings, c.warningsAfterThree);
        clock->advance(0.5);
        EXPECT_EQ(warnings, c.warningsAfterTwelve);
        // For "a tray that goes" the warning is held back at twelve seconds and given once
        // trayReturnSeconds have passed; for "a tray that restarts" the item is back by then and
        // none is given.
        shown = c.trayOnceBack;
        clock->advance(TrayController::trayReturnSeconds - 0.5);
        EXPECT_EQ(warnings, c.warningsAfterTwelve);
        clock->advance(0.5);
        EXPECT_EQ(warnings, c.warningsOnceBack);
        // Ten minutes later the count must be unchanged: one warning per case at the most.
        clock->advance(600);
        EXPECT_EQ(warnings, c.warningsOnceBack);
    }
}

TEST_F(TrayControllerTest, WarnsOnceWhenNoTrayShowsTheItem)
{
    int warnings = 0;
    controller->onItemMissing = [&] { ++warnings; };
    // This look finds the item, which makes the later absence a tray that went and is given time,
    // not one that never came.
    controller->checkItemVisible();
    EXPECT_EQ(warnings, 0);

    // The tray that showed it goes: the warning waits for it to come back.
    trayShown = false;
    controller->checkItemVisible();
    EXPECT_EQ(warnings, 0);
    clock->advance(TrayController::trayReturnSeconds);
    controller->checkItemVisible();
    EXPECT_EQ(warnings, 1);

    // Clears the earlier mark, so that it cannot be the reason for silence when the item is stored
    // as not visible.
    settings->remove(TrayController::warnedMissingItemKey);
    settings->setValue(TrayPlacement::visibleKey, false);
    controller->checkItemVisible();
    EXPECT_EQ(warnings, 1);
}
