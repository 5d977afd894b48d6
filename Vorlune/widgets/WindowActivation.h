#pragma once

#include <QtGlobal>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace vorlune::app {

// Shows `window` and leaves it with the keyboard. A window not shown yet is only
// shown: the window manager focuses it as it maps it, whereas an activation asked
// now would go out only once the toolkit learns of the map, and would take back a
// user who has switched desktops in between. A window already shown is raised and
// activated at once.
void bringForward(QWidget &window);

// Puts a shown window of this program on the desktop in view: set once at start by the
// shell; none, as outside an X11 session, leaves a window where it is.
void useMoveToCurrentDesktop(std::function<void(quint32 window)> move);

// Tells whether a shown window of this program is out of the user's sight: minimised,
// hidden or on a desktop other than the one in view. Set once at start by the shell;
// none, as outside an X11 session, finds every window in sight.
void useIsOutOfSight(std::function<bool(quint32 window)> isOutOfSight);

// Brings `window` back to the user whatever the window manager did with it since it
// showed: shown again if hidden, restored if minimised, put on the desktop in view,
// raised and given the keyboard. A window not shown yet is only shown, as by
// bringForward().
void bringBack(QWidget &window);

// What a question holds up while it waits for its answer.
enum class QuestionHolds {
    // The program: nothing else of it answers meanwhile, and the user's next request
    // brings the question back wherever it is.
    program,
    // Only the window it belongs to (its parent's), which it is modal to, as is every
    // dialog it opens in turn: the rest of the program answers as usual while the
    // question is in sight, and the user's next request brings it back, with the
    // window it belongs to, once it is out of sight.
    itsWindow,
};

// Runs `question` until the user answers it (QDialog::exec()), and returns its result.
// Meanwhile bringBackWaitingQuestion() brings it back.
int waitForAnswer(QDialog &question, QuestionHolds holds = QuestionHolds::program);

// Keeps `window`, shown and waiting for the user without holding up anything (an alert
// of the program's own), among the questions bringBackWaitingQuestion() brings back
// once out of sight, as long as it shows.
void bringBackWhileShown(QWidget &window);

// Brings back (bringBack()) the question the program waits on (see waitForAnswer(), or
// a dialog that holds up every other window), and says whether there was one: the
// user's next request (a shortcut, a click on the tray icon) comes to it instead of
// acting behind it, wherever the window manager put it. A question that holds up
// nothing else of the program comes back only from out of sight.
bool bringBackWaitingQuestion();

// Whether a question shows, waiting for its answer, in `widget`: asked by it, by a
// widget inside it, or in turn by such a question.
bool questionWaitsIn(const QWidget &widget);

// Brings back the latest question waiting in `widget` (see questionWaitsIn()), with the
// windows it belongs to, whether or not it is in sight, and says whether there was one:
// a request that would replace or close `widget` comes to the question instead, since
// what a question belongs to must not go while it waits.
bool bringBackQuestionWaitingIn(const QWidget &widget);

// Hides `widget` and deletes it (deleteLater()) once no question waiting in it is being
// answered any more: each is closed first, as its close button answers it (Cancel, or
// "No" to replacing a file), so that what asked it goes on without it.
void closeQuestionsAndDelete(QWidget &widget);

// What a window shown above the key window (see showAboveKeyWindow()) asks of the
// window manager for its native window, beyond what the toolkit asks: the shell fills
// these in at start, and none asks nothing, as outside an X11 session.
struct AboveKeyWindowRequests {
    // Kept above the given window of this program, as its transient.
    std::function<void(quint32 window, std::optional<quint32> owner)> keepAbove;
    // Where the window manager left the window under the other all the same: asks
    // again to put it on top, and says whether it asked.
    std::function<bool(quint32 window, quint32 other)> raiseAboveAgain;
    // Gives a window of this program the keyboard, asked as a pager asks.
    std::function<void(quint32 window)> activateAsPager;
};

// Set once at start, for every window shown above the key window from then on.
void useAboveKeyWindowRequests(AboveKeyWindowRequests requests);
const AboveKeyWindowRequests &aboveKeyWindowRequests();

// Shows `window`, not shown yet, above the window of this program that has the
// keyboard, if one has, and gives it the keyboard. It stands as that window's
// transient: window managers keep a window's transients above it, a full-screen one
// included, whereas they raise no window over a focused full-screen one. Once it is
// hidden, the keyboard goes back to that window if it still shows. Where no window of
// this program has the keyboard at that moment (the alert before it has just been
// answered), it stands above `formerOwner` instead, if that one shows.
void showAboveKeyWindow(QWidget &window, QWidget *formerOwner = nullptr);

// Keeps `window`, shown with showAboveKeyWindow(), above `keyWindow`, a window of this
// program that has taken the keyboard since: it stands as that window's transient from
// now on, and gives the keyboard to that window once hidden.
void moveAboveKeyWindow(QWidget &window, QWidget &keyWindow);

// Whether `window` has the keyboard, itself or through a window standing above it
// (see showAboveKeyWindow()).
bool holdsKeyboard(const QWidget &window);

// Activates `window`, shown without taking the focus, once it is mapped and if
// `wanted` still says so then: the user may have left its desktop meanwhile.
//
// While a window shown above the key window is up (an alert not yet answered), it keeps
// the keyboard: this and bringForward() then keep it above `window`, which gets the
// keyboard once it is hidden.
void activateOnceMapped(QWidget &window, std::function<bool()> wanted);

} // namespace vorlune::app
