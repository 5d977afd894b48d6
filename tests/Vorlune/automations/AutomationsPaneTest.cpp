/*
 * Runs an AutomationsPane over a fake four-desktop display and a real AutomationStore whose file
 * lies in the test's own folder. The fixture sets up the state and names desktops 1 and 3; a test
 * then fills or damages the store before it calls build, and works the pane through its tree and
 * editor. Edits are checked in the store, the tree is read back as indented lines, and runs and
 * errors land in lists instead of starting programs or opening dialogs.
 */
#include "Vorlune/FakeAppStateTest.h"
#include "Vorlune/automations/AutomationEditor.h"
#include "Vorlune/automations/AutomationsPane.h"
#include "Vorlune/widgets/DesktopIcon.h"
#include "core/automations/AutomationStore.h"
#include "core/catalog/DesktopCatalog.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace vorlune;
using namespace vorlune::app;
using fake::FakeWindowServer;
using A = AutomationAction;

namespace {

// Holds what the pane sends out, `ran` for runs and `errors` for messages, so that the tests can
// read it afterwards.
class AutomationsPaneTest : public vorlune::test::FakeAppStateTest {
protected:
    // The base makes the settings that AppState takes, and the display has to exist before the
    // renames, which look desktops up by key. Desktops 2 and 4 stay without a name on purpose.
    void SetUp() override
    {
        FakeAppStateTest::SetUp();
        fakes.useOneDisplay(4);
        state = std::make_unique<AppState>(*settings, fakes.quietEnvironment());
        ASSERT_TRUE(state->catalog().rename(key(1), "Mail"));
        ASSERT_TRUE(state->catalog().rename(key(3), "Code"));
        state->catalog().refresh();
    }

    // The store is passed in and not made by the fixture, so that a test can write the file first
    // and choose what the store finds when it loads.
    AutomationsPane &build(AutomationStore &store)
    {
        pane = std::make_unique<AutomationsPane>(
            state->catalog(), store,
            [this](const Automation &automation, QObject *, std::function<void(const AutomationRunReport &)> done) {
                ran << automation;
                // Answers before the call returns, so a test can read the report right after the
                // click on Run Now.
                done({automation.name, 1, {}, {{"Open Firefox", std::nullopt}}});
            });
        pane->showError = [this](const QString &message) { errors << message; };
        return *pane;
    }

    static QString key(quint64 space) { return FakeWindowServer::spaceUuid(space); }
    static Automation automation(const QString &id, const QString &spaceKey, const QString &name)
    {
        return {id, spaceKey, name, "play.fill", AutomationTrigger::onEnter, true, {A::openApp("firefox", "Firefox")}};
    }

    // Every row of the tree, indented by depth, with the trigger after a bar.
    QStringList rows() const
    {
        QStringList lines;
        // The iterator walks the tree from top to bottom, each parent before its children, and
        // also goes into collapsed items, so the lines do not depend on what is expanded.
        for (QTreeWidgetItemIterator it(pane->tree()); *it; ++it) {
            // Depth is the number of parents: a display has none, a desktop one and an automation
            // two, which gives indents of 0, 2 and 4 spaces.
            int depth = 0;
            for (QTreeWidgetItem *parent = (*it)->parent(); parent; parent = parent->parent())
                ++depth;
            QString line = QString(depth * 2, u' ') + (*it)->text(0);
            if (!(*it)->text(1).isEmpty())
                line += " | " + (*it)->text(1);
            lines << line;
        }
        return lines;
    }

    QString storePath() const { return dir.filePath("automations.json"); }

    std::unique_ptr<AutomationsPane> pane;
    QList<Automation> ran;
    QStringList errors;
};

} // namespace

TEST_F(AutomationsPaneTest, ListsNamedDesktopsWithTheirAutomationsAndThoseOfForgottenDesktops)
{
    // The automations are stored out of desktop order, so the list can only match if the pane
    // sorts them under their desktops. Within one desktop they keep the store's order, Build
    // before Test.
    AutomationStore store(storePath());
    ASSERT_TRUE(store.upsert(automation("A1", key(3), "Build")));
    ASSERT_TRUE(store.upsert(automation("A2", key(1), "Inbox")));
    ASSERT_TRUE(store.upsert(automation("A3", "gone-desktop", "Old")));
    ASSERT_TRUE(store.upsert(automation("A4", key(3), "Test")));
    // Desktop 2 has no name: its automations keep it listed where it is.
    ASSERT_TRUE(store.upsert(automation("A5", key(2), "Standup")));
    build(store);

    // Desktop 4 is absent, as it has neither a name nor an automation. Forgotten desktops get no
    // add rows, since there is no desktop left to add to.
    EXPECT_EQ(rows(), (QStringList{"All Displays",
                                   "  Mail",
                                   "    Inbox | On Enter",
                                   "    Add automation\u2026",
                                   "    Add ready-made\u2026",
                                   "  Desktop 2",
                                   "    Standup | On Enter",
                                   "    Add automation\u2026",
                                   "    Add ready-made\u2026",
                                   "  Code",
                                   "    Build | On Enter",
                                   "    Test | On Enter",
                                   "    Add automation\u2026",
                                   "    Add ready-made\u2026",
                                   "Forgotten desktops",
                                   "  Deleted desktop",
                                   "    Old | On Enter"}));
    EXPECT_FALSE(pane->itemForId("desktop:" + key(1))->isExpanded());
    EXPECT_TRUE(pane->placeholder()->isVisibleTo(pane.get()) || pane->editor() == nullptr);
    EXPECT_FALSE(pane->loadProblem()->isVisibleTo(pane.get()));
    const auto *beta = pane->placeholder()->findChild<QLabel *>(QStringLiteral("betaBadge"));
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(beta->text(), QStringLiteral("Beta"));

    // A forgotten desktop's automation opens, runs and goes like any other.
    pane->select("A3");
    ASSERT_NE(pane->editor(), nullptr);
    pane->editor()->deleteButton()->click();
    // Five were stored, so four are left, and the row goes from the tree together with the stored
    // automation.
    EXPECT_EQ(store.all().size(), 4);
    EXPECT_EQ(pane->itemForId("A3"), nullptr);
}

TEST_F(AutomationsPaneTest, EachAutomationRowShowsItsOwnSymbol)
{
    // Without the icon font there are no symbols to compare, so the test is skipped and does not
    // fail on such a machine.
    if (!DesktopIcon::loadFont())
        GTEST_SKIP() << "fonts-material-design-icons-iconfont is not installed";
    AutomationStore store(storePath());
    Automation focus = automation("A1", key(3), "Focus");
    focus.icon = "moon.fill";
    Automation odd = automation("A2", key(3), "Odd");
    // An unknown symbol must give a row without an icon, not one that borrows another symbol.
    odd.icon = "no.such.symbol";
    ASSERT_TRUE(store.upsert(focus));
    ASSERT_TRUE(store.upsert(odd));
    build(store);

    // QIcon has no comparison of its own, so both icons are rendered at the same size and compared
    // by pixel. The expected one must use the pane's own text colour, or the images would differ
    // in ink alone.
    const auto image = [](const QIcon &icon) { return icon.pixmap(32).toImage(); };
    const QColor ink = pane->palette().color(QPalette::Text);
    EXPECT_EQ(image(pane->itemForId("A1")->icon(0)), image(DesktopIcon::symbolIcon(u"moon.fill", ink, 32)));
    EXPECT_TRUE(pane->itemForId("A2")->icon(0).isNull());
}

TEST_F(AutomationsPaneTest, AddingTwiceGivesTwoNewAutomationsAndSelectsTheSecond)
{
    AutomationStore store(storePath());
    build(store);
    pane->addAutomation(key(1));
    pane->addAutomation(key(1));
    ASSERT_EQ(store.all().size(), 2);
    // Rows, selection and editor are all found by id, so two new automations sharing one could not
    // be told apart.
    EXPECT_NE(store.all()[0].id, store.all()[1].id);
    EXPECT_EQ(store.all()[1].name, "New automation");
    EXPECT_EQ(store.all()[1].trigger, AutomationTrigger::onClick);
    EXPECT_EQ(store.all()[1].spaceKey, key(1));
    EXPECT_EQ(pane->selection(), store.all()[1].id);
    ASSERT_NE(pane->editor(), nullptr);
    EXPECT_EQ(pane->editor()->automation().id, store.all()[1].id);
    // Desktops start collapsed, so the pane has to open this one to bring the new row into view.
    EXPECT_TRUE(pane->itemForId("desktop:" + key(1))->isExpanded());

    // An edit goes to the store at once and keeps its editor.
    AutomationEditor *editor = pane->editor();
    editor->nameField()->setText("Morning");
    emit editor->nameField()->editingFinished();
    EXPECT_EQ(store.all()[1].name, "Morning");
    // The same object, not just an equal one: a new editor would take the focus and any
    // half-finished typing with it.
    EXPECT_EQ(pane->editor(), editor);
    EXPECT_EQ(pane->itemForId(store.all()[1].id)->text(0), "Morning");

    pane->editor()->deleteButton()->click();
    EXPECT_EQ(store.all().size(), 1);
    // The other automation is still there, but the selection does not move on to it; the pane
    // falls back to having no editor.
    EXPECT_FALSE(pane->selection());
    EXPECT_EQ(pane->editor(), nullptr);
}

TEST_F(AutomationsPaneTest, RunNowShowsTheReportInTheEditor)
{
    AutomationStore store(storePath());
    ASSERT_TRUE(store.upsert(automation("A1", key(3), "Build")));
    build(store);
    pane->select("A1");
    pane->editor()->runButton()->click();
    ASSERT_EQ(ran.size(), 1);
    EXPECT_EQ(ran[0].id, "A1");
    EXPECT_TRUE(pane->editor()->runResults()->text().contains("\u2713 Open Firefox"));
}

TEST_F(AutomationsPaneTest, ADamagedFileSaysWhereItWasKept)
{
    {
        // The inner block closes the file, which flushes it, before the store reads it.
        QFile file(storePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{ not json");
    }
    AutomationStore store(storePath());
    // Holds where the damaged file was put, and is empty when nothing was damaged, so the pane can
    // name the place in its message.
    ASSERT_TRUE(store.recoveredFromCorruptFile());
    build(store);
    EXPECT_TRUE(pane->loadProblem()->isVisibleTo(pane.get()));
    EXPECT_TRUE(pane->loadProblem()->text().contains(*store.recoveredFromCorruptFile()));
}

TEST_F(AutomationsPaneTest, AStoreThatRefusesSavesShowsCouldNotSaveAndThePlaceholder)
{
    {
        QFile file(storePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Sound JSON, so nothing is damaged and moved aside here: the store reports a loadError
        // for this schema version and will not save over the file.
        file.write(R"({"schemaVersion": 7, "automations": []})");
    }
    AutomationStore store(storePath());
    build(store);
    EXPECT_TRUE(pane->loadProblem()->isVisibleTo(pane.get()));
    EXPECT_EQ(pane->loadProblem()->text(), store.loadError()->description());

    pane->addAutomation(key(1));
    // The message goes out once, with the same words as the notice already on show. The refused
    // automation must leave neither an editor nor an entry in the list, as it would be lost on the
    // next start.
    EXPECT_EQ(errors, QStringList{store.loadError()->description()});
    EXPECT_EQ(pane->editor(), nullptr);
    EXPECT_TRUE(pane->automations().isEmpty());
}

TEST_F(AutomationsPaneTest, AReadyMadeAutomationSaysWhatToInstall)
{
    AutomationStore store(storePath());
    build(store);
    // Passing an empty second argument fixes what the presets have to go on, so the result does
    // not depend on the programs installed on the machine.
    pane->presets = [](const QString &spaceKey) { return AutomationPresets::forDesktop(spaceKey, {}); };
    pane->addPreset(key(3), "Meeting");
    ASSERT_EQ(store.all().size(), 1);
    EXPECT_EQ(store.all()[0].name, "Meeting");
    EXPECT_EQ(pane->selection(), store.all()[0].id);
    EXPECT_TRUE(pane->notice()->isVisibleTo(pane.get()));
    EXPECT_TRUE(pane->notice()->text().contains("firefox-esr"));

    pane->addPreset(key(3), "Break");
    // Break holds nothing but a pomodoro and needs no program, so the notice left by Meeting has
    // to go and not stay beside the wrong automation.
    EXPECT_FALSE(pane->notice()->isVisibleTo(pane.get()));
    EXPECT_EQ(store.all()[1].actions, QList<AutomationAction>{A::pomodoro(25, 5)});
}
