#include "Vorlune/overlays/StripPanel.h"

#include <QVBoxLayout>
#include <algorithm>

namespace vorlune::app {

StripPanel::StripPanel(const QString &title, const DesktopStripStyle &style, std::function<void(quint32 window)> prepare,
                       QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , m_view(new DesktopStripView(style, this))
    , m_prepare(std::move(prepare))
{
    setWindowTitle(title);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    if (!style.clickable) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setWindowFlag(Qt::WindowTransparentForInput);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

void StripPanel::present(const QRect &screen, int gap)
{
    const QSize hint = m_view->sizeHint();
    const int width = std::min(hint.width(), screen.width() - screenMargin);
    const QRect frame(screen.left() + (screen.width() - width) / 2, screen.top() + gap, width, hint.height());
    // Placed by its outer corner (the panel has no frame), which asks the window
    // manager for north-west gravity: fluxbox places a window of static gravity
    // by itself, wherever it finds room.
    resize(frame.size());
    move(frame.topLeft());
    // The window manager drops the hints when it lets the window go, and reads
    // them when the window is mapped: every showing sets them anew.
    if (!isVisible() && m_prepare)
        m_prepare(quint32(winId()));
    show();
    raise();
}

} // namespace vorlune::app

#include "moc_StripPanel.cpp"
