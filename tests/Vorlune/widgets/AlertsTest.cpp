/*
 * Runs real message boxes through LiveAlerts and checks their text format, stacking, keyboard
 * focus and lifetime. A test of a posted alert keeps the returned QPointer, answers the box
 * directly by a key or a close, and sees the box's deletion by the pointer turning null.
 * Activation and deletion come through the event loop, so the checks on them wait or flush events
 * first, and a test asserts the starting state before it goes on. The confirmation blocks its
 * caller instead, so its answer is queued before the call.
 */
#include "Vorlune/widgets/Alerts.h"

#include "Vorlune/widgets/WindowActivation.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace vorlune::app::test {
namespace {

// The labels of a box that hold markup-like text.
QList<QLabel *> labelsWithMarkup(const QWidget &box)
{
    // The search goes down through all descendants, so the labels QMessageBox makes for its own
    // texts are found without knowing their names. The filter on '<' leaves out labels that
    // markupAlert did not fill.
    QList<QLabel *> found;
    for (QLabel *label : box.findChildren<QLabel *>()) {
        if (label->text().contains(QLatin1Char('<')))
            found.append(label);
    }
    return found;
}

// Delivers the key straight to the box before returning, whether or not the box is the active
// window. The event can live on the stack because sendEvent does not take ownership.
void press(QWidget &box, Qt::Key key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&box, &event);
}

// Both texts carry tags, which a QLabel left on automatic format could take for rich text and
// hide. The ampersand is there to be shown as typed too.
const Alert markupAlert{QStringLiteral("Delete “<b>Mail</b>”?"), QStringLiteral("<i>Left</i> & Right")};

TEST(AlertsTest, TextsInABoxShowAsTyped)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Vorlune"), markupAlert.message);
    box.setInformativeText(markupAlert.informativeText);
    // Comes after both texts are set, so that the label for the informative text exists by now.
    LiveAlerts::keepTextPlain(box);
    const QList<QLabel *> labels = labelsWithMarkup(box);
    // Without this count the loop below would pass on an empty list. One label holds the message
    // and one the informative text.
    ASSERT_EQ(labels.size(), 2);
    for (QLabel *label : labels)
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST(AlertsTest, APostedWarningReturnsAtOnceKeepsItsTextsPlainAndTellsWhenItCloses)
{
    QWidget window;
    int closed = 0;
    LiveAlerts alerts;
    QPointer<QWidget> box = alerts.post(markupAlert, &window, nullptr, [&closed] { ++closed; });
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Vorlune"));
    for (QLabel *label : labelsWithMarkup(*box))
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    // Still zero while the box is up: post came back without waiting for an answer.
    EXPECT_EQ(closed, 0);
    box->close();
    QApplication::processEvents();
    // With no event loop running, processEvents leaves deferred deletions queued, so they are
    // flushed by hand before the pointer is tested.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(box) << "a closed warning goes";
}

TEST(AlertsTest, AWarningWithoutParentStandsAboveTheWindowWithTheKeyboardHoldsUpNoneAndGivesTheKeyboardBack)
{
    QWidget window;
    window.show();
    window.activateWindow();
    // The alert is given no parent and has to find the window with the keyboard, so that window
    // must be active before the post.
    ASSERT_TRUE(vorlune::test::waitUntil([&] { return QApplication::activeWindow() == &window; }));
    int closed = 0;
    // The LiveAlerts object is a temporary that ends with this statement. The box and its closing
    // callback have to work on without it.
    QPointer<QWidget> box = LiveAlerts().post(markupAlert, nullptr, nullptr, [&closed] { ++closed; });
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowHandle()->transientParent(), window.windowHandle()) << "not kept above the window";
    EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(box->windowModality(), Qt::NonModal);
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr) << "it holds up other windows";
    ASSERT_TRUE(vorlune::test::waitUntil([&] { return QApplication::activeWindow() == box; })) << "it did not take the keyboard";
    // The active window is the box by now, so holdsKeyboard must count a window beneath its own
    // alert as still having the keyboard.
    EXPECT_TRUE(holdsKeyboard(window)) << "the window below lost the keyboard to its own alert";
    for (QLabel *label : labelsWithMarkup(*box))
        EXPECT_EQ(label->textFormat(), Qt::PlainText);

    press(*box, Qt::Key_Return);
    // Waits for both effects together, as the deletion of the box and the callback need not come
    // in the same turn of the event loop.
    EXPECT_TRUE(vorlune::test::waitUntil([&] { return !box && closed == 1; })) << "Return did not close it";
    EXPECT_TRUE(vorlune::test::waitUntil([&] { return QApplication::activeWindow() == &window; }))
        << "the keyboard did not go back";
}

TEST(AlertsTest, AlertsComeOneAtATimeEachAboveTheWindowWithTheKeyboard)
{
    QWidget window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(vorlune::test::waitUntil([&] { return QApplication::activeWindow() == &window; }));
    LiveAlerts alerts;
    // Four posts in a row: the first takes the screen and the others wait their turn in order of
    // posting. A waiting alert already has a box, hidden, so its pointer is valid. The last one
    // has a parent window and still joins the same line.
    QPointer<QWidget> first = alerts.post(markupAlert, nullptr);
    QPointer<QWidget> dropped = alerts.post(markupAlert, nullptr);
    QPointer<QWidget> second = alerts.post(markupAlert, nullptr);
    QPointer<QWidget> sheet = alerts.post(markupAlert, &window);
    ASSERT_TRUE(first && dropped && second && sheet);
    ASSERT_TRUE(vorlune::test::waitUntil([&] { return QApplication::activeWindow() == first; }));
    EXPECT_FALSE(dropped->isVisible() || second->isVisible() || sheet->isVisible()) << "alerts stand side by side";
    // One closed before its turn never shows.
    dropped->close();

    press(*first, Qt::Key_Return);
    ASSERT_TRUE(vorlune::test::waitUntil([&] { return !first && second && second->isVisible(); }))
        << "the next alert did not follow";
    // The box closed early may be deleted by now or merely hidden; either is fine as long as it is
    // not on screen.
    EXPECT_FALSE(dropped && dropped->isVisible());
    // The second alert is up at this point, so the window's own alert, posted after it, has to
    // wait on.
    EXPECT_FALSE(sheet->isVisible());
    ASSERT_TRUE(vorlune::test::waitUntil([&] { return QApplication::activeWindow() == second; }))
        << "the next alert did not take the keyboard";

    press(*second, Qt::Key_Escape);
    ASSERT_TRUE(vorlune::test::waitUntil([&] { return !second && sheet && sheet->isVisible(); }))
        << "the window's own alert did not follow";
    press(*sheet, Qt::Key_Return);
    EXPECT_TRUE(vorlune::test::waitUntil([&] { return !sheet; })) << "Return did not close the window's alert";
}

TEST(AlertsTest, AnAlertKeepsTheKeyboardFromAWindowShownAfterItAndGivesItToThatWindowOnceAnswered)
{
    QPointer<QWidget> box = LiveAlerts().post(markupAlert, nullptr);
    ASSERT_TRUE(vorlune::test::waitUntil([&] { return QApplication::activeWindow() == box; }));
    QWidget note;
    // Remembers that the note had the focus even for a moment, which polling the active window
    // could miss when the alert takes it straight back.
    bool noteHadIt = false;
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &note,
                     [&](QWindow *focus) { noteHadIt |= focus && focus == note.windowHandle(); });
    note.show();
    note.activateWindow();
    // Without this step the next wait could pass at once, because the box was active before the
    // note appeared.
    ASSERT_TRUE(vorlune::test::waitUntil([&] { return noteHadIt; }));
    EXPECT_TRUE(vorlune::test::waitUntil([&] { return QApplication::activeWindow() == box; }))
        << "the note kept the keyboard";
    EXPECT_EQ(box->windowHandle()->transientParent(), note.windowHandle()) << "not kept above the note";
    EXPECT_TRUE(holdsKeyboard(note));

    press(*box, Qt::Key_Escape);
    EXPECT_TRUE(vorlune::test::waitUntil([&] { return !box && QApplication::activeWindow() == &note; }))
        << "the note did not get the keyboard once the alert was answered";
}

TEST(AlertsTest, AnAlertStandsAboveAWindowShownAfterItBeforeItMapsAndTheKeyboardMovesAsAPagerAsks)
{
    // What the window manager is asked as a pager, for as long as the test runs.
    struct Requests {
        // Holds the window ids passed to the third hook; the other two stay empty. The hook
        // captures this object, and the destructor puts empty hooks back, so a test that ends
        // early on a failed assertion does not leave a dangling callback.
        QList<quint32> activated;
        Requests() { useAboveKeyWindowRequests({{}, {}, [this](quint32 window) { activated.append(window); }}); }
        ~Requests() { useAboveKeyWindowRequests({}); }
    } requests;
    QPointer<QWidget> box = LiveAlerts().post(markupAlert, nullptr);
    ASSERT_TRUE(vorlune::test::waitUntil([&] { return QApplication::activeWindow() == box; }));
    QWidget board;
    board.show();
    // Checked right after show() with no wait, so the box must be moved above the new window
    // before the event loop runs again.
    EXPECT_EQ(box->windowHandle()->transientParent(), board.windowHandle()) << "not kept above it as it maps";
    EXPECT_TRUE(vorlune::test::waitUntil([&] { return requests.activated.contains(quint32(box->winId())); }))
        << "the alert did not ask for the keyboard back";
    EXPECT_TRUE(vorlune::test::waitUntil([&] { return QApplication::activeWindow() == box; }));

    press(*box, Qt::Key_Escape);
    EXPECT_TRUE(vorlune::test::waitUntil([&] { return !box && requests.activated.contains(quint32(board.winId())); }))
        << "the keyboard was not asked back for the window below";
    // If the alert and the window kept taking the keyboard from each other, this list would go on
    // growing. Eight leaves room for a few repeated requests.
    EXPECT_LE(requests.activated.size(), 8) << "the window manager is asked without end";
}

TEST(AlertsTest, EscapeClosesAWarningWithoutParent)
{
    QPointer<QWidget> box = LiveAlerts().post(markupAlert, nullptr);
    ASSERT_TRUE(box);
    press(*box, Qt::Key_Escape);
    EXPECT_TRUE(vorlune::test::waitUntil([&] { return !box; }));
}

TEST(AlertsTest, AConfirmationIsTrueOnlyForItsOwnButtonWhoseAmpersandIsNoMnemonic)
{
    for (const bool choose : {true, false}) {
        SCOPED_TRACE(choose);
        QString label;
        // The box runs its own loop: answer it from there.
        QTimer::singleShot(0, [&] {
            // confirm returns only after an answer, so its box is reached from inside its loop as
            // the active modal widget.
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            QAbstractButton *confirm = box->defaultButton();
            // Copied now because the box is gone once confirm has returned.
            label = confirm->text();
            (choose ? confirm : box->button(QMessageBox::Cancel))->click();
        });
        EXPECT_EQ(LiveAlerts().confirm(markupAlert, QStringLiteral("Delete Mail & Co")), choose);
        // In button text a single ampersand marks the next character as a shortcut, and a doubled
        // one shows as one ampersand. "Mail & Co" therefore has to arrive as "Mail && Co".
        EXPECT_EQ(label, QStringLiteral("Delete Mail && Co"));
    }
}

} // namespace
} // namespace vorlune::app::test
