/*
 * Puts the program's windows, panes, popovers and dialogs on screen in chosen states and passes
 * them to a ScreenReview, which gathers what a user could not read. The first test turns this
 * round and checks the review itself, with painted lines whose outcome is known. The other tests
 * set up state, show a window, let the event loop settle, then review it. The order matters,
 * because a window has its final geometry only after its posted events have run. Findings pile up
 * in one review per test and are asserted at the end, so one bad screen does not hide the next.
 */
#include "Vorlune/screens/ScreenReview.h"

#include "Vorlune/automations/AutomationEditor.h"
#include "Vorlune/automations/AutomationsPane.h"
#include "Vorlune/board/BoardDeletePrompt.h"
#include "Vorlune/board/BoardSettingsPopover.h"
#include "Vorlune/board/BoardShortcutsTestSupport.h"
#include "Vorlune/board/TileEditPopover.h"
#include "Vorlune/settings/SettingsTestSupport.h"
#include "Vorlune/tour/TourPanel.h"
#include "Vorlune/tour/TourPanelModel.h"
#include "Vorlune/tracking/TrackingPane.h"
#include "Vorlune/tray/TrayController.h"
#include "Vorlune/tray/RenameDialog.h"
#include "Vorlune/voice/VoicePanelController.h"
#include "Vorlune/voice/VoicePanelView.h"
#include "Vorlune/welcome/WelcomeWindow.h"
#include "Vorlune/widgets/Alerts.h"
#include "core/catalog/DesktopCatalog.h"
#include "core/tour/TourCopy.h"
#include "core/voice/SpeechError.h"
#include "platform/fake/ManualClock.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>

namespace vorlune::app::test {
namespace {

// The macro has to expand to a string literal, since QStringLiteral builds its data at compile
// time.
QString picturesFolder() { return QStringLiteral(VORLUNE_SCREENS_DIR); }

// Lets layouts settle and charts place their axes.
void settle()
{
    // One pass is not enough, because handling an event can post others: a layout that resizes its
    // children causes new resize and paint events.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        // processEvents leaves objects given to deleteLater alive here, as no event loop is
        // running to take them. Sending the deletions by hand keeps widgets already given up out
        // of the next review.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// What the preferences, the autostart entry and the desktops' records keep, as
// read back: the records are written on a thread of their own.
QByteArray stored(AppSettings &settings, const QString &preferencesFile, DesktopCatalog &catalog)
{
    // Must come before the file is opened, so that the bytes read include the settings changed
    // just before.
    settings.sync();
    QFile file(preferencesFile);
    // A file that cannot be opened counts as empty, so a read before the first save still gives a
    // value to compare with later ones.
    QByteArray all = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    all += settings.launchAtLogin() ? "\nlaunch at login\n" : "\n";
    // One line per desktop, its key and whether it is dimmed: a desktop with key "k1" adds "k1
    // dimmed" or just "k1". A switch that changes only this flag therefore still changes the
    // result.
    for (const Desktop &desktop : catalog.allDesktops())
        all += desktop.key.toUtf8() + (desktop.isDimmed() ? " dimmed\n" : "\n");
    return all;
}

// Call it once, after the last window of a test. A failure is reported at this line and not at the
// caller's, so the name in front of each finding is what tells the screens apart.
void expectNoFindings(const vorlune::test::ScreenReview &review)
{
    EXPECT_TRUE(review.findings().isEmpty())
        << review.findings().join(QLatin1Char('\n')).toStdString() << "\nPictures: " << review.picturesFolder().toStdString();
}

// Paints one text in a box wider than itself, as the Board's tiles and chips do.
class PaintedLine : public QWidget {
public:
    PaintedLine(QString text, bool elide, QWidget *parent) : QWidget(parent), m_text(std::move(text)), m_elide(elide) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The shortened string is what gets painted, so the full text never reaches the painter in
        // this case.
        const QString shown = m_elide ? fontMetrics().elidedText(m_text, Qt::ElideRight, width()) : m_text;
        // The box is 400 wide whatever the widget's width, and no wrap flag is given. Text longer
        // than the widget thus stays on one line and is cut at the widget's right edge.
        painter.drawText(QRect(0, 0, 400, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }

private:
    QString m_text;
    bool m_elide;
};

TEST(ScreenReviewTest, FindsPaintedTextsCutOrElidedUnlessATooltipShowsThemWhole)
{
    const QString longText = QStringLiteral("Quarterly planning with the design team");
    // The last three rows paint the same elided text and differ only in the tooltip: none, the
    // whole text, or another text. Only the whole text may silence the finding.
    const struct {
        const char *name;
        QString text;
        bool elide;
        QString tooltip;
        const char *finding; // empty: none
    } cases[] = {
        {"fits", QStringLiteral("Code"), false, {}, ""},
        {"runs past its widget", longText, false, {}, "cut"},
        {"elided", longText, true, {}, "elided"},
        {"elided, whole in the tooltip", longText, true, longText, ""},
        {"elided, another tooltip", longText, true, QStringLiteral("Rename"), "elided"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(160, 40);
        auto *line = new PaintedLine(c.text, c.elide, &window);
        // The line spans x from 10 to 130 in a window 160 wide, so a long text is cut by its own
        // widget and not by the window's edge.
        line->setGeometry(10, 5, 120, 30);
        line->setToolTip(c.tooltip);
        window.show();
        settle();
        // A new review for each row, as findings are never cleared and those of one row would
        // spoil the next row's check.
        vorlune::test::ScreenReview review(picturesFolder());
        review.review(window, QStringLiteral("painted-line"));
        const QString found = review.findings().join(QLatin1Char('\n'));
        // Tests the first character, so an empty string means that nothing at all may be found.
        // Otherwise a finding must hold the expected word and also "painted text", which shows
        // that the check of painted texts made it.
        if (*c.finding)
            EXPECT_TRUE(found.contains(QString::fromLatin1(c.finding)) && found.contains(QStringLiteral("painted text")))
                << found.toStdString();
        else
            EXPECT_TRUE(found.isEmpty()) << found.toStdString();
    }
}

class SettingsScreenReviewTest : public vorlune::test::SettingsFixture {
protected:
    SettingsScreenReviewTest()
    {
        // The General pane reads as in the program: its welcome and tour buttons show,
        // and the About block has the build number.
        host.services.showWelcomeGuide = [] {};
        host.services.restartTour = [] {};
        QCoreApplication::setApplicationVersion(QStringLiteral(VORLUNE_VERSION));
        qApp->setProperty("buildVersion", QStringLiteral(VORLUNE_BUILD));
        (void)state.catalog().rename(state.catalog().displays().value(0).desktops.value(0).key, QStringLiteral("Code"));
        (void)state.catalog().rename(state.catalog().displays().value(0).desktops.value(1).key,
                                     QStringLiteral("Mail and calendar"));
        // The function given to run an automation does nothing and reports nothing back, so no
        // action is carried out while the pane is reviewed.
        host.services.panes[SettingsTab::automations] = [this]() -> QWidget * {
            return new AutomationsPane(state.catalog(), state.automations(),
                                       [](const Automation &, QObject *, std::function<void(const AutomationRunReport &)>) {});
        };
        host.services.panes[SettingsTab::tracking] = [this]() -> QWidget * {
            return new TrackingPane(TrackingPane::Services{settings, state.tracking(), state.sampler(),
                                                           state.idleMonitor(), [] {}});
        };
    }

    // The version is the application's: tests after this one in the same process
    // find it as they would without it.
    ~SettingsScreenReviewTest() override
    {
        QCoreApplication::setApplicationVersion(QString());
        // Setting an invalid QVariant removes a dynamic property, so it is gone afterwards and not
        // merely empty.
        qApp->setProperty("buildVersion", QVariant());
    }
};

TEST_F(SettingsScreenReviewTest, EveryPaneReadsWholeAtTheFirstAndTheSmallestSize)
{
    vorlune::test::ScreenReview review(picturesFolder());
    // Opened once before the loop, because the window has to exist before its minimum size can be
    // asked for.
    host.open(SettingsTab::desktops);
    SettingsWindow *window = host.window();
    ASSERT_NE(window, nullptr);
    window->resize(900, 700);
    for (const QSize size : {QSize(900, 700), window->minimumSize()}) {
        window->resize(size);
        for (SettingsTab tab : allSettingsTabs()) {
            host.open(tab);
            // Every row shows, the "Add ready-made…" ones too.
            if (window->pane()) {
                for (QTreeWidget *tree : window->pane()->findChildren<QTreeWidget *>())
                    tree->expandAll();
            }
            settle();
            // The width is part of the name, so a pane's finding at the smallest size can be told
            // from the one at 900.
            const QString name = QStringLiteral("settings-%1-%2").arg(settingsTabRawValue(tab)).arg(size.width());
            review.review(*window, name);
            // Toggling depends on what is stored and not on the layout, so it is tied to the 900
            // width.
            if (size.width() == 900)
                review.reviewToggles(*window, name, [this] {
                    // Read afresh at each call. A switch in a pane has to show up in the
                    // preferences, the autostart entry or a desktop's dimmed flag, or its toggle
                    // counts as having no effect.
                    return stored(settings, dir.filePath(QStringLiteral("preferences.json")), state.catalog());
                });
        }
    }
    expectNoFindings(review);
}

TEST(ScreenReviewTest, TheAutomationEditorReadsWholeWithEveryKindOfAction)
{
    using A = AutomationAction;
    // Four actions, each made by a different factory, so the editor has to lay out a row for each
    // of these kinds. The shell command is long, with quotes and an ampersand pair in it.
    const Automation automation{"ID-1", "desk-1", "Morning", "play.fill", AutomationTrigger::onEnter, true,
                                {A::openApp(QStringLiteral("org.gnome.Calculator"), QStringLiteral("Calculator")),
                                 A::openUrl(QStringLiteral("https://example.org")), A::wait(2),
                                 A::runShell(QStringLiteral("notify-send \"Good morning\" && cd ~/work"))}};
    AutomationEditor editor(automation);
    editor.resize(640, 620);
    editor.show();
    settle();
    vorlune::test::ScreenReview review(picturesFolder());
    review.review(editor, QStringLiteral("automation-editor"));
    review.reviewToggles(editor, QStringLiteral("automation-editor"),
                         [&editor] { return QJsonDocument(editor.automation().toJson()).toJson(); });
    expectNoFindings(review);
}

TEST(ScreenReviewTest, TheVoicePanelShowsEveryStatusWhole)
{
    // Nothing in the test moves this clock once the controller has it.
    auto clock = std::make_shared<fake::ManualClock>();
    VoicePanelController controller(clock);
    // Has to come before the loop, which dereferences the controller's panel without a null check.
    controller.show();
    // "listening" and "heard" share one status and differ only in the transcript, so the panel is
    // seen both without and with heard words.
    const struct {
        const char *name;
        VoiceStatus status;
        QString transcript;
    } states[] = {
        {"listening", VoiceStatus::listening(), {}},
        {"heard", VoiceStatus::listening(), QStringLiteral("mail and calendar")},
        {"ambiguous", VoiceStatus::ambiguous({QStringLiteral("Mail"), QStringLiteral("Mail 2"), QStringLiteral("Maps")}), {}},
        {"done", VoiceStatus::done(QStringLiteral("Mail and calendar")), {}},
        {"no-match", VoiceStatus::noMatch(), {}},
        {"failed-microphone", VoiceStatus::failed(SpeechError(SpeechError::Kind::noInputDevice).description()), {}},
        {"failed-model", VoiceStatus::failed(SpeechError::recognizerUnavailable(QStringLiteral("en-US")).description()), {}},
    };
    vorlune::test::ScreenReview review(picturesFolder());
    for (const auto &state : states) {
        controller.update(state.status, state.transcript, 0.4F);
        settle();
        VoicePanelView &panel = *controller.panel();
        for (const QString &line : panel.titleLines()) {
            // An ellipsis at the end of a line counts only if the title itself does not end in
            // one, so a title written with an ellipsis is not taken for a shortened one.
            if (line.endsWith(QChar(0x2026)) && !panel.title().endsWith(QChar(0x2026)))
                review.add(QString::fromLatin1(state.name), QStringLiteral("title elided: \"%1\"").arg(line));
        }
        // Wrapping replaces one space by a line break, so the lines joined by spaces must give the
        // title back: "Mail and" and "calendar" give "Mail and calendar". This also catches words
        // dropped without an ellipsis.
        if (panel.titleLines().join(QLatin1Char(' ')) != panel.title())
            review.add(QString::fromLatin1(state.name), QStringLiteral("title not shown whole: \"%1\"").arg(panel.title()));
        review.review(panel, QStringLiteral("voice-%1").arg(QString::fromLatin1(state.name)));
    }
    expectNoFindings(review);
}

TEST(ScreenReviewTest, EveryTourStepReadsWholeOnItsCard)
{
    // Declared before the panel that is built on it, so it is destroyed after the panel.
    TourPanelModel model;
    TourPanel panel(model);
    vorlune::test::ScreenReview review(picturesFolder());
    for (TourStep step : allTourSteps()) {
        model.setStep(step);
        // Step and text are set separately, so both must be in place before the panel settles, or
        // the card would pair one step with another's words.
        model.setFragments(TourCopy::fragments(step, TourKeys{}));
        panel.show();
        settle();
        review.review(panel, QStringLiteral("tour-%1").arg(tourStepNumber(step)));
    }
    expectNoFindings(review);
}

TEST(ScreenReviewTest, AlertsAreWideEnoughForTheirTitleAndText)
{
    LiveAlerts alerts;
    vorlune::test::ScreenReview review(picturesFolder());
    const Alert samples[] = {
        {QStringLiteral("Could not save that name"), QStringLiteral("The disk is full."),
         QStringLiteral("Could not save that name")},
        {QStringLiteral("Couldn't save"), QStringLiteral("Permission denied"), QStringLiteral("Couldn't save")},
    };
    int n = 0;
    for (const Alert &alert : samples) {
        // The box may be deleted elsewhere, and QPointer then turns null instead of dangling. post
        // returns while the box is still open, which is what lets it be reviewed.
        QPointer<QWidget> box = alerts.post(alert, nullptr);
        ASSERT_TRUE(box);
        settle();
        review.review(*box, QStringLiteral("alert-%1").arg(++n));
        // Closed before the next sample is posted, so that the boxes do not pile up on the screen.
        box->close();
    }
    expectNoFindings(review);
}

class WelcomeScreenReviewTest : public vorlune::test::FakeAppStateTest {};

TEST_F(WelcomeScreenReviewTest, EveryWelcomeStepReadsWhole)
{
    fakes.useOneDisplay(3);
    // Built after the fakes have their display, because the state takes its environment from them.
    state = std::make_unique<AppState>(*settings, fakes.quietEnvironment());
    WelcomeWindow::Services services;
    services.boardShortcut = [] { return QStringLiteral("Ctrl+Alt"); };
    // Only the microphone is reported missing, so the steps are seen with both answers.
    services.isAvailable = [](Capability capability) { return capability != Capability::microphone; };
    WelcomeWindow window(*settings, state->catalog(), std::move(services));
    window.present();
    vorlune::test::ScreenReview review(picturesFolder());
    // Four steps need three clicks, so the button is left alone on the last. The number in the
    // name is the loop's own count and is not read from the window.
    for (int step = 1; step <= 4; ++step) {
        settle();
        review.review(window, QStringLiteral("welcome-%1").arg(step));
        if (step < 4)
            window.mainButton()->click();
    }
    expectNoFindings(review);
}

class BoardScreenReviewTest : public BoardShortcutsTest {};

TEST_F(BoardScreenReviewTest, TheBoardAndItsPopoversReadWhole)
{
    buildMain(4);
    rename(1, QStringLiteral("Code"));
    rename(2, QStringLiteral("Mail and calendar"));
    // Too long for a tile: elided there, whole in the tile's tooltip.
    rename(4, QStringLiteral("Quarterly planning with the design team"));
    vorlune::test::ScreenReview review(picturesFolder());
    // The largest name size too: the bottom bar's labels grow with it.
    BoardAppearance largest;
    largest.nameSize = 28;
    settings->setBoardAppearance(std::nullopt, largest);
    openBoard();
    settle();
    review.review(surface().panel(), QStringLiteral("board-names-28"));
    // The board is closed while the appearance changes and then opened again, so the second review
    // sees a board opened with the default name size.
    controller->close();
    settings->setBoardAppearance(std::nullopt, BoardAppearance{});
    controller->open();
    settle();
    review.review(surface().panel(), QStringLiteral("board"));

    // With the tap on, the popover shows its picker of chords too.
    settings->setBoardModifierTap(true);
    // The popover is opened through the model, and the view is asked for it only after settling.
    surface().model().setSettingsOpen(true);
    settle();
    QWidget *gear = surface().gridView().settingsPopover();
    ASSERT_NE(gear, nullptr);
    review.review(*gear, QStringLiteral("board-settings"));
    review.reviewToggles(*gear, QStringLiteral("board-settings"), [this] {
        return stored(*settings, dir.filePath(QStringLiteral("preferences.json")), state->catalog());
    });
    surface().model().setSettingsOpen(false);

    // Desktop 2 was renamed above and desktop 3 was not, so the popover is seen with and without a
    // name given by the user.
    for (quint64 id : {quint64(2), quint64(3)}) {
        surface().model().setEditingKey(key(id));
        settle();
        TileEditPopover *edit = surface().gridView().tileGrid()->editPopover();
        ASSERT_NE(edit, nullptr);
        review.review(*edit, QStringLiteral("board-edit-%1").arg(id));
        review.reviewToggles(*edit, QStringLiteral("board-edit-%1").arg(id), [this] {
        return stored(*settings, dir.filePath(QStringLiteral("preferences.json")), state->catalog());
    });
        // Ends the editing before the next tile's turn, so each round starts with no tile being
        // edited.
        surface().model().setEditingKey(std::nullopt);
    }

    const QList<Desktop> desktops = state->catalog().allDesktops();
    // Of the four desktops, mid(2, 1) takes the third alone and mid(2, 2) the third and fourth, so
    // the prompt is reviewed for one desktop and for several.
    for (const BoardAlert &alert : {BoardDeletePrompt::emptyDesktopsAlert(desktops.mid(2, 1)),
                                    BoardDeletePrompt::emptyDesktopsAlert(desktops.mid(2, 2))}) {
        const std::unique_ptr<QMessageBox> prompt = BoardDeletePrompt::promptBox(alert);
        // show returns at once, whereas exec would wait for an answer nobody gives.
        prompt->show();
        settle();
        review.review(*prompt, QStringLiteral("board-delete"));
    }
    expectNoFindings(review);
}

class TrayScreenReviewTest : public vorlune::test::FakeAppStateTest {};

TEST_F(TrayScreenReviewTest, TheTrayMenuAndTheRenameDialogReadWhole)
{
    fakes.useOneDisplay(3);
    state = std::make_unique<AppState>(*settings, fakes.quietEnvironment());
    (void)state->catalog().rename(state->catalog().displays().value(0).desktops.value(0).key, QStringLiteral("Code"));
    vorlune::test::FakeAlerts alerts;
    // Passed to the controller by address, so it is declared first and outlives it.
    GlobalShortcuts shortcuts(*settings, nullptr);
    TrayController controller(TrayController::Services{
        *settings, state->catalog(), state->provider(), state->switcher(), state->automations(),
        [](const Automation &) {}, SwitchActions::of(*state), alerts, &shortcuts});
    QMenu menu;
    controller.rebuildMenu(menu);
    // popup comes after the menu is filled, so its size fits the entries, and it returns at once,
    // leaving the menu open for the review.
    menu.popup(QPoint(100, 100));
    settle();
    vorlune::test::ScreenReview review(picturesFolder());
    review.review(menu, QStringLiteral("tray-menu"));
    // An open popup menu takes mouse and keyboard input, so it goes before the dialog is shown.
    menu.hide();

    // The desktop is read from the catalog after the rename above, so the dialog starts from its
    // current record.
    RenameDialog dialog(state->catalog().displays().value(0).desktops.value(0));
    dialog.show();
    settle();
    review.review(dialog, QStringLiteral("rename"));
    expectNoFindings(review);
}

} // namespace
} // namespace vorlune::app::test
