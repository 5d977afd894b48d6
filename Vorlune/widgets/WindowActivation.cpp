#include "Vorlune/widgets/WindowActivation.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace vorlune::app {

namespace {

// Marks a window shown above the one with the keyboard.
constexpr char aboveKeyWindow[] = "vorlune.aboveKeyWindow";

AboveKeyWindowRequests &requestsInUse()
{
    static AboveKeyWindowRequests requests;
    return requests;
}

std::function<void(quint32)> &moveToCurrentDesktopInUse()
{
    static std::function<void(quint32)> move;
    return move;
}

std::function<bool(quint32)> &isOutOfSightInUse()
{
    static std::function<bool(quint32)> isOutOfSight;
    return isOutOfSight;
}

// Puts a shown window on the desktop in view and ends its minimised state.
void putInView(QWidget &window)
{
    // Moved before it is restored, so that it never shows on the desktop it was left on.
    if (const auto &move = moveToCurrentDesktopInUse())
        move(quint32(window.winId()));
    // Asks the window manager to map it again, which ends its minimised state; the
    // toolkit holds the activation below until the window is mapped.
    if (window.windowState() & Qt::WindowMinimized)
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
}

// The last window of the program's, other than one shown above another, that had the keyboard.
QPointer<QWidget> &lastKeyWindow()
{
    static QPointer<QWidget> window;
    return window;
}

void followKeyWindows()
{
    static bool following = false;
    if (following || !qApp)
        return;
    following = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget *, QWidget *now) {
        if (now && !now->window()->property(aboveKeyWindow).toBool())
            lastKeyWindow() = now->window();
    });
}

// Gives `window` the keyboard, unless a window shown above the key window keeps it (an
// alert not yet answered): that one then stands above `window`, which gets the keyboard
// once it is hidden.
void activate(QWidget &window)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    const auto keeper = std::find_if(windows.cbegin(), windows.cend(), [&window](const QWidget *other) {
        return other != &window && other->isVisible() && other->property(aboveKeyWindow).toBool();
    });
    if (keeper == windows.cend()) {
        window.activateWindow();
        return;
    }
    moveAboveKeyWindow(**keeper, window);
    (*keeper)->raise();
}

// Waits on a window's handle for its first exposure after a show, then goes.
class MapWatch : public QObject {
public:
    MapWatch(QWidget &window, std::function<bool()> wanted)
        : QObject(window.windowHandle()), m_window(&window), m_wanted(std::move(wanted))
    {
        window.windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *handle = static_cast<QWindow *>(watched);
        const bool exposed = event->type() == QEvent::Expose && handle->isExposed();
        if (!exposed && event->type() != QEvent::Hide)
            return false;
        handle->removeEventFilter(this);
        deleteLater();
        if (exposed && m_window && m_wanted())
            activate(*m_window);
        return false;
    }

private:
    QPointer<QWidget> m_window;
    std::function<bool()> m_wanted;
};

// Waits for a window to be hidden, then gives the keyboard back to the window it stood
// above; when that one has gone meanwhile (an alert over another alert), to the window
// that one stood above, and so on; when none is left, to the program's window that last
// had the keyboard.
class KeyReturn : public QObject {
public:
    KeyReturn(QWidget &window, QWidget *owner) : QObject(&window)
    {
        if (owner) {
            m_owners += owner;
            for (const QObject *child : owner->children()) {
                if (const auto *before = dynamic_cast<const KeyReturn *>(child))
                    m_owners += before->m_owners;
            }
        }
        window.installEventFilter(this);
    }

    // The window gets the keyboard back first.
    void putFirst(QWidget &owner)
    {
        m_owners.removeAll(&owner);
        m_owners.prepend(&owner);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Hide)
            return false;
        watched->removeEventFilter(this);
        deleteLater();
        // Hidden as the user answers it: the window it stood above gets the keyboard back
        // as a pager asks too, since a window manager may refuse a program the focus for
        // a window it did not just map (openbox did, now and then, on a busy machine).
        const QWindow *handle = static_cast<QWidget *>(watched)->windowHandle();
        const bool answered = handle && QGuiApplication::focusWindow() == handle;
        QList<QPointer<QWidget>> candidates = m_owners;
        candidates += lastKeyWindow();
        for (qsizetype i = 0; i < candidates.size(); ++i) {
            QWidget *owner = candidates[i];
            if (owner && owner != watched && owner->isVisible()) {
                owner->activateWindow();
                // Not a window it did not stand above: a pager's request shows that
                // window's desktop.
                if (const auto &activateAsPager = requestsInUse().activateAsPager;
                    answered && i < m_owners.size() && activateAsPager)
                    activateAsPager(quint32(owner->winId()));
                break;
            }
        }
        return false;
    }

private:
    QList<QPointer<QWidget>> m_owners;
};

} // namespace

void useAboveKeyWindowRequests(AboveKeyWindowRequests requests)
{
    requestsInUse() = std::move(requests);
}

const AboveKeyWindowRequests &aboveKeyWindowRequests()
{
    return requestsInUse();
}

void bringForward(QWidget &window)
{
    const bool shown = window.isVisible();
    window.show();
    if (shown) {
        window.raise();
        activate(window);
    }
}

void useMoveToCurrentDesktop(std::function<void(quint32 window)> move)
{
    moveToCurrentDesktopInUse() = std::move(move);
}

void useIsOutOfSight(std::function<bool(quint32 window)> isOutOfSight)
{
    isOutOfSightInUse() = std::move(isOutOfSight);
}

void bringBack(QWidget &window)
{
    if (!window.isVisible()) {
        bringForward(window);
        return;
    }
    putInView(window);
    window.raise();
    activate(window);
}

namespace {

struct WaitingQuestion {
    QPointer<QWidget> window;
    bool holdsProgram = true;
    // Run by waitForAnswer(), which has not returned it yet.
    bool answering = false;
};

// The questions waiting for their answers, the latest last.
QList<WaitingQuestion> &waitingQuestions()
{
    static QList<WaitingQuestion> questions;
    return questions;
}

void followTheKeyboard();

void keepWaiting(QWidget &window, bool holdsProgram, bool answering = false)
{
    followTheKeyboard();
    QList<WaitingQuestion> &questions = waitingQuestions();
    questions.removeIf([&window](const WaitingQuestion &waiting) { return !waiting.window || waiting.window == &window; });
    questions.append({&window, holdsProgram, answering});
}

void forget(const QWidget &window)
{
    waitingQuestions().removeIf(
        [&window](const WaitingQuestion &waiting) { return !waiting.window || waiting.window == &window; });
}

bool isOutOfSight(QWidget &window)
{
    const auto &outOfSight = isOutOfSightInUse();
    return window.isMinimized() || (outOfSight && outOfSight(quint32(window.winId())));
}

// The windows `question` belongs to, the outermost first.
QList<QWidget *> ownersOf(const QWidget &question)
{
    QList<QWidget *> owners;
    for (QWidget *owner = question.parentWidget(); owner; owner = owner->parentWidget()) {
        owner = owner->window();
        owners.prepend(owner);
    }
    return owners;
}

// A window that a question waiting in sight holds up takes no key. Yet as a window of
// the program's that had the keyboard goes (the Board closed over the question, a
// question asked in turn answered), the window manager may give the keyboard to the
// window the question holds up (xfwm4 does), and the toolkit passes it on to no question
// modal to one window: the question then takes it, asked as a pager asks.
class KeyboardToQuestion final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Hidden by the program, not minimised by the window manager.
        if (event->type() == QEvent::Hide && !event->spontaneous() && watched->isWidgetType()) {
            const QWindow *handle = static_cast<QWidget *>(watched)->windowHandle();
            m_owed = m_owed || (handle && handle == QGuiApplication::focusWindow());
        }
        return false;
    }

    // Where the keyboard went once the window that had it has gone; none while the
    // window manager has not yet said.
    void keyboardWent(QWindow *focus)
    {
        if (!focus || !std::exchange(m_owed, false))
            return;
        const QList<WaitingQuestion> questions = waitingQuestions();
        for (auto waiting = questions.crbegin(); waiting != questions.crend(); ++waiting) {
            QWidget *question = waiting->window;
            if (waiting->holdsProgram || !question || !question->isVisible())
                continue;
            const QList<QWidget *> owners = ownersOf(*question);
            if (std::none_of(owners.cbegin(), owners.cend(), [focus](const QWidget *owner) {
                    return owner->windowHandle() == focus;
                }))
                continue;
            if (isOutOfSight(*question))
                return;
            question->activateWindow();
            if (const auto &activateAsPager = requestsInUse().activateAsPager)
                activateAsPager(quint32(question->winId()));
            return;
        }
    }

private:
    bool m_owed = false;
};

void followTheKeyboard()
{
    static QPointer<KeyboardToQuestion> follower;
    if (follower || !qApp)
        return;
    follower = new KeyboardToQuestion(qApp);
    qApp->installEventFilter(follower);
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, follower, &KeyboardToQuestion::keyboardWent);
}

// Whether `widget` is `within` or lies inside it, through the widgets and windows it belongs to.
bool liesIn(const QWidget &widget, const QWidget &within)
{
    for (const QWidget *owner = &widget; owner; owner = owner->parentWidget()) {
        if (owner == &within)
            return true;
    }
    return false;
}

// The questions waiting in `within`, the latest first.
QList<WaitingQuestion> waitingIn(const QWidget &within)
{
    QList<WaitingQuestion> found;
    const QList<WaitingQuestion> &questions = waitingQuestions();
    for (auto waiting = questions.crbegin(); waiting != questions.crend(); ++waiting) {
        if (waiting->window && liesIn(*waiting->window, within))
            found.append(*waiting);
    }
    return found;
}

// Brings `question` back, and, for one that holds up only its window, the windows it
// belongs to along with it, under it.
void bringBackWithOwners(QWidget &question, bool holdsProgram)
{
    if (!holdsProgram) {
        for (QWidget *owner : ownersOf(question)) {
            if (owner->isVisible()) {
                putInView(*owner);
                owner->raise();
            }
        }
    }
    bringBack(question);
}

// Widgets to delete once no question waiting in them is still being answered.
QList<QPointer<QWidget>> &deletedOnceAnswered()
{
    static QList<QPointer<QWidget>> widgets;
    return widgets;
}

void deleteThoseAnswered()
{
    QList<QPointer<QWidget>> &widgets = deletedOnceAnswered();
    widgets.removeAll(nullptr);
    const QList<QPointer<QWidget>> pending = widgets;
    for (const QPointer<QWidget> &widget : pending) {
        const QList<WaitingQuestion> questions = waitingIn(*widget);
        if (std::none_of(questions.cbegin(), questions.cend(), [](const WaitingQuestion &q) { return q.answering; })) {
            widgets.removeAll(widget);
            widget->deleteLater();
        }
    }
}

// While a question that holds up only its window waits, a dialog it opens in turn (a
// message box the file dialog asks with) is modal to it alone: one made modal without
// saying to what would hold up the whole program, the tray icon included, and would keep
// the keyboard from every other window of the program, the Board included. It comes back
// as its question does.
class NestedQuestions final : public QObject {
public:
    explicit NestedQuestions(QDialog &question) : m_question(&question) { qApp->installEventFilter(this); }
    ~NestedQuestions() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType() || watched == m_question)
            return false;
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (!dialog || !dialog->isWindow() || !ownersOf(*dialog).contains(m_question.data()))
            return false;
        // Sent before the window maps. Its native window, made before, took the modality
        // the dialog had then, and keeps it unless told.
        if (dialog->windowModality() == Qt::ApplicationModal) {
            dialog->setWindowModality(Qt::WindowModal);
            if (QWindow *handle = dialog->windowHandle())
                handle->setModality(Qt::WindowModal);
        }
        keepWaiting(*dialog, false);
        return false;
    }

private:
    QPointer<QDialog> m_question;
};

} // namespace

int waitForAnswer(QDialog &question, QuestionHolds holds)
{
    const bool holdsProgram = holds == QuestionHolds::program;
    std::optional<NestedQuestions> nested;
    if (!holdsProgram) {
        if (question.parentWidget())
            question.setWindowModality(Qt::WindowModal);
        nested.emplace(question);
    }
    keepWaiting(question, holdsProgram, true);
    const int answer = question.exec();
    forget(question);
    deleteThoseAnswered();
    return answer;
}

void bringBackWhileShown(QWidget &window)
{
    keepWaiting(window, false);
}

bool bringBackWaitingQuestion()
{
    const QList<WaitingQuestion> questions = waitingQuestions();
    for (auto waiting = questions.crbegin(); waiting != questions.crend(); ++waiting) {
        QWidget *question = waiting->window;
        if (!question || !question->isVisible() || (!waiting->holdsProgram && !isOutOfSight(*question)))
            continue;
        bringBackWithOwners(*question, waiting->holdsProgram);
        return true;
    }
    // A dialog that holds up every other window, which no one waits on by name.
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || modal->windowModality() != Qt::ApplicationModal)
        return false;
    bringBack(*modal);
    return true;
}

bool questionWaitsIn(const QWidget &widget)
{
    const QList<WaitingQuestion> questions = waitingIn(widget);
    return std::any_of(questions.cbegin(), questions.cend(),
                       [](const WaitingQuestion &waiting) { return waiting.window->isVisible(); });
}

bool bringBackQuestionWaitingIn(const QWidget &widget)
{
    for (const WaitingQuestion &waiting : waitingIn(widget)) {
        if (waiting.window->isVisible()) {
            bringBackWithOwners(*waiting.window, waiting.holdsProgram);
            return true;
        }
    }
    return false;
}

void closeQuestionsAndDelete(QWidget &widget)
{
    widget.hide();
    deletedOnceAnswered().append(&widget);
    // The latest first: a question asked in turn answers as its close button does ("No"
    // to replacing a file) before the one that asked it goes on.
    for (const WaitingQuestion &waiting : waitingIn(widget))
        waiting.window->close();
    deleteThoseAnswered();
}

void showAboveKeyWindow(QWidget &window, QWidget *formerOwner)
{
    followKeyWindows();
    window.setProperty(aboveKeyWindow, true);
    // Not one just hidden: an alert that follows another as it closes.
    QWidget *owner = QApplication::activeWindow();
    // Nor one on a desktop the user has left, which the window manager keeps mapped
    // off screen: its transient would go there too.
    const auto usable = [&window](const QWidget *candidate) {
        return candidate && candidate != &window && candidate->windowHandle() && candidate->isVisible()
            && candidate->windowHandle()->isExposed();
    };
    if (!usable(owner))
        owner = usable(formerOwner) ? formerOwner : nullptr;
    if (owner) {
        window.winId();
        window.windowHandle()->setTransientParent(owner->windowHandle());
    }
    new KeyReturn(window, owner);
    window.show();
    window.raise();
    // A window manager that maps a window without focusing it is asked to, once it shows.
    activateOnceMapped(window, [] { return true; });
}

void moveAboveKeyWindow(QWidget &window, QWidget &keyWindow)
{
    QWindow *handle = window.windowHandle();
    if (!handle || &keyWindow == &window || !keyWindow.windowHandle())
        return;
    if (handle->transientParent() != keyWindow.windowHandle())
        handle->setTransientParent(keyWindow.windowHandle());
    for (QObject *child : window.children()) {
        if (auto *keyReturn = dynamic_cast<KeyReturn *>(child))
            keyReturn->putFirst(keyWindow);
    }
}

bool holdsKeyboard(const QWidget &window)
{
    if (window.isActiveWindow())
        return true;
    const QWindow *handle = window.windowHandle();
    for (const QWindow *focus = QGuiApplication::focusWindow(); handle && focus; focus = focus->transientParent()) {
        if (focus == handle)
            return true;
    }
    return false;
}

void activateOnceMapped(QWidget &window, std::function<bool()> wanted)
{
    QWindow *handle = window.windowHandle();
    if (!handle || !window.isVisible())
        return;
    for (MapWatch *earlier : handle->findChildren<MapWatch *>(Qt::FindDirectChildrenOnly))
        delete earlier;
    if (handle->isExposed()) {
        if (wanted())
            activate(window);
        return;
    }
    new MapWatch(window, std::move(wanted));
}

} // namespace vorlune::app
