#include "Vorlune/widgets/WindowActivation.h"

#include <QEvent>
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
