#include "Vorlune/widgets/Alerts.h"

#include "Vorlune/widgets/WindowActivation.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

namespace vorlune::app {

namespace {

QMessageBox *makeBox(const Alert &alert, QMessageBox::StandardButtons buttons, QWidget *parent)
{
    auto *box = new QMessageBox(QMessageBox::Warning, alert.title, alert.message, buttons, parent);
    box->setInformativeText(alert.informativeText);
    LiveAlerts::keepTextPlain(*box);
    // A message box is as wide as its sentence; the window manager's title bar also
    // needs room for the title beside its buttons, or it cuts the title short.
    constexpr int titleBarButtons = 96;
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout())) {
        const int titleWidth = box->fontMetrics().horizontalAdvance(alert.title) + titleBarButtons;
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    if (!parent) {
        // A message box holds up every other window unless told otherwise (before
        // the flags: setting its modality sets them anew); warn() and confirm() wait modally.
        box->setWindowModality(Qt::NonModal);
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    return box;
}

// Alerts come one at a time: each shows once the one before has been answered. The one
// on screen keeps the keyboard until it is answered: a window of the program's that takes
// the keyboard after it, shown or clicked, gets it back only then, and the alert stays
// above it.
class AlertQueue final : public QObject {
public:
    static AlertQueue &instance()
    {
        static QPointer<AlertQueue> queue;
        if (!queue)
            queue = new AlertQueue(qApp);
        return *queue;
    }

    void add(QMessageBox *box)
    {
        m_waiting.append(box);
        connect(box, &QObject::destroyed, this, &AlertQueue::showNextLater);
        connect(box, &QDialog::finished, this, &AlertQueue::showNextLater);
        showNext();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Expose && m_shown && watched->isWindowType())
            ownerExposed(static_cast<QWindow *>(watched));
        if ((type != QEvent::Close && type != QEvent::Hide && type != QEvent::Show) || !m_shown
            || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        // One closed before its turn never shows.
        if (type == QEvent::Close && watched != m_shown)
            m_waiting.removeIf([widget](const QPointer<QMessageBox> &box) { return box == widget; });
        if (watched == m_shown) {
            // Hidden with its window, as an alert of the settings window is (or on its
            // way out, when it is no longer a message box).
            if (type == QEvent::Hide)
                showNextLater();
        } else if (QMessageBox *box = shown(); box && type == QEvent::Show && takesPart(*widget)) {
            // A window that takes the keyboard as it maps (the full-screen Board) has the
            // alert as its transient before it maps: window managers keep a window's
            // transients above it, and give a transient the keyboard from its owner.
            if (!box->parentWidget() && takesKeyboard(*widget) && box->isVisible()) {
                moveAboveKeyWindow(*box, *widget);
                m_above = box->windowHandle()->transientParent();
                m_asks = 0;
            }
            QMetaObject::invokeMethod(box, &QWidget::raise, Qt::QueuedConnection);
        }
        return false;
    }

private:
    explicit AlertQueue(QObject *parent) : QObject(parent)
    {
        connect(qApp, &QGuiApplication::focusWindowChanged, this, &AlertQueue::keepKeyboard);
    }

    // A window that stands among the others: menus and tips come and go above them.
    static bool takesPart(const QWidget &widget)
    {
        const Qt::WindowType type = widget.windowType();
        return widget.isWindow() && type != Qt::Popup && type != Qt::ToolTip
            && !widget.windowFlags().testFlag(Qt::X11BypassWindowManagerHint);
    }

    // A window that asks for the keyboard as it shows.
    static bool takesKeyboard(const QWidget &widget)
    {
        return !widget.testAttribute(Qt::WA_ShowWithoutActivating)
            && !widget.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus);
    }

    // The window the alert stands above has been drawn anew, mapped or uncovered: the
    // alert is made its transient again, and where the window manager left it under
    // that window or without the keyboard all the same, it is asked again as a pager
    // asks (fluxbox ignores a raise or an activation from a window without the
    // keyboard), a few times for each showing of that window.
    void ownerExposed(QWindow *window)
    {
        QMessageBox *box = shown();
        if (!box || !box->isVisible() || box->parentWidget() || !window->isExposed() || window != m_above
            || box->windowHandle()->transientParent() != window)
            return;
        const AboveKeyWindowRequests &requests = aboveKeyWindowRequests();
        const auto boxId = quint32(box->winId());
        const auto ownerId = quint32(window->winId());
        // Asked before the alert is made that window's transient again: icewm leaves it
        // under when the two come the other way round.
        if (m_asks < askLimit && requests.raiseAboveAgain && requests.raiseAboveAgain(boxId, ownerId))
            ++m_asks;
        if (m_asks < askLimit && requests.activateAsPager && QGuiApplication::focusWindow() != box->windowHandle()) {
            requests.activateAsPager(boxId);
            ++m_asks;
        }
        if (requests.keepAbove)
            requests.keepAbove(boxId, ownerId);
        box->raise();
    }

    void showNextLater() { QMetaObject::invokeMethod(this, &AlertQueue::showNext, Qt::QueuedConnection); }

    void showNext()
    {
        if (QMessageBox *box = shown(); box && box->isVisible())
            return;
        m_waiting.removeAll(nullptr);
        QMessageBox *next = m_waiting.isEmpty() ? nullptr : m_waiting.takeFirst().data();
        m_shown = next;
        if (!next) {
            qApp->removeEventFilter(this);
            return;
        }
        qApp->installEventFilter(this);
        m_asks = 0;
        // Put away, it comes back on the user's next request (a shortcut, a click on the tray icon).
        bringBackWhileShown(*next);
        if (next->parentWidget()) {
            next->open();
            return;
        }
        // The one before stood above a window that has not yet got the keyboard back.
        QWidget *formerOwner = nullptr;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (m_above && window->windowHandle() == m_above)
                formerOwner = window;
        }
        showAboveKeyWindow(*next, formerOwner);
        m_above = next->windowHandle()->transientParent();
    }

    void keepKeyboard(QWindow *focus)
    {
        QMessageBox *box = shown();
        QWindow *own = box && box->isVisible() ? box->windowHandle() : nullptr;
        if (!own || !focus || focus == own || focus->type() == Qt::Popup || focus->type() == Qt::ToolTip)
            return;
        // A question that waits for its answer keeps the keyboard, as does a window the alert opened.
        if (QWindow *modal = QGuiApplication::modalWindow(); modal && modal != own)
            return;
        for (const QWindow *above = focus->transientParent(); above; above = above->transientParent()) {
            if (above == own)
                return;
        }
        QPointer<QWidget> taker;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->windowHandle() == focus)
                taker = window;
        }
        QMetaObject::invokeMethod(
            this,
            [this, box = QPointer<QMessageBox>(box), taker] {
                if (!box || !box->isVisible())
                    return;
                if (!box->parentWidget() && taker && taker->isVisible()) {
                    moveAboveKeyWindow(*box, *taker);
                    m_above = box->windowHandle()->transientParent();
                }
                box->raise();
                box->activateWindow();
                if (const AboveKeyWindowRequests &requests = aboveKeyWindowRequests();
                    m_asks < askLimit && requests.activateAsPager) {
                    requests.activateAsPager(quint32(box->winId()));
                    ++m_asks;
                }
            },
            Qt::QueuedConnection);
    }

    QList<QPointer<QMessageBox>> m_waiting;
    // The alert on screen, if it still is one: while it is being destroyed it is no longer
    // a message box, and it can still hide and move the keyboard on its way out.
    QMessageBox *shown() const { return qobject_cast<QMessageBox *>(m_shown.data()); }

    QPointer<QObject> m_shown;
    // The window the alert on screen stands above, and the one before it stood above
    // until the next shows.
    QPointer<QWindow> m_above;
    // Times the window manager was asked again as a pager, since the alert showed or
    // the window it stands above showed: one that refuses is not asked forever.
    static constexpr int askLimit = 6;
    int m_asks = 0;
};

} // namespace

void LiveAlerts::placeOnScreen(QWidget &window, QScreen *screen)
{
    if (!screen)
        return;
    window.adjustSize();
    const QRect visible = screen->availableGeometry();
    const QSize size = window.sizeHint();
    const int centreY = visible.center().y() - int(visible.height() * 0.12);
    window.move(visible.center().x() - size.width() / 2, centreY - size.height() / 2);
}

void LiveAlerts::keepTextPlain(QMessageBox &box)
{
    box.setTextFormat(Qt::PlainText);
    for (QLabel *label : box.findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
}

void LiveAlerts::warn(const Alert &alert, QScreen *screen)
{
    const std::unique_ptr<QMessageBox> box(makeBox(alert, QMessageBox::Ok, nullptr));
    placeOnScreen(*box, screen);
    box->exec();
}

std::unique_ptr<QMessageBox> LiveAlerts::confirmBox(const Alert &alert, const QString &confirmLabel,
                                                    QPushButton **confirm)
{
    std::unique_ptr<QMessageBox> box(makeBox(alert, QMessageBox::NoButton, nullptr));
    // An ampersand in the label is shown, not taken for a mnemonic.
    QPushButton *button = box->addButton(QString(confirmLabel).replace(QLatin1Char('&'), QStringLiteral("&&")),
                                         QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel)->setText(QStringLiteral("Cancel"));
    box->setDefaultButton(button);
    if (confirm)
        *confirm = button;
    return box;
}

bool LiveAlerts::ask(QMessageBox &box, QPushButton *confirm, QScreen *screen)
{
    placeOnScreen(box, screen);
    waitForAnswer(box);
    return box.clickedButton() == confirm;
}

bool LiveAlerts::confirm(const Alert &alert, const QString &confirmLabel, QScreen *screen)
{
    QPushButton *button = nullptr;
    const std::unique_ptr<QMessageBox> box = confirmBox(alert, confirmLabel, &button);
    return ask(*box, button, screen);
}

QPointer<QWidget> LiveAlerts::post(const Alert &alert, QWidget *parent, QScreen *screen, std::function<void()> closed)
{
    QMessageBox *box = makeBox(alert, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (closed)
        QObject::connect(box, &QMessageBox::finished, box, [closed = std::move(closed)] { closed(); });
    if (!parent)
        placeOnScreen(*box, screen);
    AlertQueue::instance().add(box);
    return box;
}

} // namespace vorlune::app
