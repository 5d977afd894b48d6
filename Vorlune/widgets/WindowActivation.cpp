#include "Vorlune/widgets/WindowActivation.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace vorlune::app {

namespace {

// Waits on a window's handle for its first exposure after a show, then goes.
class MapWatch : public QObject {
public:
    MapWatch(QWindow &handle, std::function<bool()> wanted) : QObject(&handle), m_wanted(std::move(wanted))
    {
        handle.installEventFilter(this);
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
        if (exposed && m_wanted())
            handle->requestActivate();
        return false;
    }

private:
    std::function<bool()> m_wanted;
};

// Waits for a window to be hidden, then gives the keyboard back to the window it stood
// above; when that one has gone meanwhile (an alert over another alert), to the window
// that one stood above, and so on.
class KeyReturn : public QObject {
public:
    KeyReturn(QWidget &window, QWidget &owner) : QObject(&window), m_owners{&owner}
    {
        for (const QObject *child : owner.children()) {
            if (const auto *before = dynamic_cast<const KeyReturn *>(child))
                m_owners += before->m_owners;
        }
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Hide)
            return false;
        watched->removeEventFilter(this);
        deleteLater();
        for (const QPointer<QWidget> &owner : std::as_const(m_owners)) {
            if (owner && owner->isVisible()) {
                owner->activateWindow();
                break;
            }
        }
        return false;
    }

private:
    QList<QPointer<QWidget>> m_owners;
};

} // namespace

void bringForward(QWidget &window)
{
    const bool shown = window.isVisible();
    window.show();
    if (shown) {
        window.raise();
        window.activateWindow();
    }
}

void showAboveKeyWindow(QWidget &window)
{
    QWidget *owner = QApplication::activeWindow();
    if (owner && owner != &window && owner->windowHandle()) {
        window.winId();
        window.windowHandle()->setTransientParent(owner->windowHandle());
        new KeyReturn(window, *owner);
    }
    window.show();
    window.raise();
    // A window manager that maps a window without focusing it is asked to, once it shows.
    activateOnceMapped(window, [] { return true; });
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
            handle->requestActivate();
        return;
    }
    new MapWatch(*handle, std::move(wanted));
}

} // namespace vorlune::app
