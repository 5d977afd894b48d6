#include "Vorlune/tour/TourPanel.h"

#include "Vorlune/tour/TourPanelModel.h"
#include "Vorlune/tour/TourPanelView.h"
#include "Vorlune/widgets/RoundedWindow.h"
#include "Vorlune/widgets/StandaloneUtility.h"

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace vorlune::app {

TourPanel::TourPanel(TourPanelModel &model, TourPanelWindowRequests windowRequests)
    : QWidget(nullptr, standaloneUtility | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , m_windowRequests(std::move(windowRequests))
{
    setObjectName(QStringLiteral("tourPanel"));
    setWindowTitle(QStringLiteral("Vorlune tour"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // No size limits for the window manager to keep: limits written while the card
    // grows from one line would be stale (a minimum above the maximum) and held the
    // window at its old size. TourController sizes the card at each change.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    m_view = new TourPanelView(model, this);
    layout->addWidget(m_view);
    connect(m_view, &TourPanelView::contentChanged, this, [this] { m_sizeAsks = 0; });
    connect(m_view, &TourPanelView::draggedByUser, this, &TourPanel::draggedByUser);
    resize(380, 140);
    model.panel = this;
}

void TourPanel::present()
{
    if (isVisible())
        return;
    // The window manager reads these when the window is mapped, so every showing sets them anew.
    if (m_windowRequests.prepareForEveryDesktop)
        m_windowRequests.prepareForEveryDesktop(quint32(winId()));
    show();
    if (QWindow *handle = windowHandle()) {
        handle->removeEventFilter(this);
        handle->installEventFilter(this);
    }
}

void TourPanel::keepAbove(QWindow *window)
{
    if (m_above)
        m_above->removeEventFilter(this);
    m_above = window;
    m_raiseAsks = 0;
    if (window)
        window->installEventFilter(this);
    if (!isVisible())
        return;
    if (!window && m_windowRequests.keepAbove)
        m_windowRequests.keepAbove(quint32(winId()), std::nullopt);
    standAbove();
}

void TourPanel::standAbove()
{
    if (!isVisible() || !m_above)
        return;
    const quint32 above = quint32(m_above->winId());
    // Asked before the card is made that window's transient again: icewm leaves it
    // under when the two come the other way round.
    if (m_raiseAsks < raiseAskLimit && m_windowRequests.raiseAboveAgain
        && m_windowRequests.raiseAboveAgain(quint32(winId()), above))
        ++m_raiseAsks;
    if (m_windowRequests.keepAbove)
        m_windowRequests.keepAbove(quint32(winId()), above);
    raise();
}

bool TourPanel::eventFilter(QObject *watched, QEvent *event)
{
    // The window manager may apply a size the card has already drawn itself at after
    // the drawing went out, which the X server then cut to the size before (icewm): the
    // part it uncovers is drawn anew, or it stays black.
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed())
        update();
    if (watched == m_above && event->type() == QEvent::Expose && m_above->isExposed())
        standAbove();
    return QWidget::eventFilter(watched, event);
}

void TourPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::Window);
    fill.setAlphaF(0.97);
    QColor edge = palette().color(QPalette::WindowText);
    edge.setAlphaF(0.15);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(cardFill(fill, m_windowRequests.compositor));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
}

void TourPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A window manager's late answer to an earlier size would leave the card drawn
    // at that size in a window of the new one: the card is fitted again, a few
    // times for each content, so that a window manager holding a size of its own
    // is not asked forever.
    if (event->spontaneous() && isVisible() && size() != sizeHint() && m_sizeAsks < sizeAskLimit) {
        ++m_sizeAsks;
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && size() != sizeHint())
                emit sizeLost();
        });
    }
    // TourController centres the card at each change. Moving it here as well would
    // follow the window manager's answers, which may come late or echo an earlier
    // size, and each would push the card further aside.
    fitToRoundedOutline(*this, rect(), cornerRadius, m_windowRequests.compositor);
}

void TourPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    fitToRoundedOutline(*this, rect(), cornerRadius, m_windowRequests.compositor);
}

} // namespace vorlune::app

#include "moc_TourPanel.cpp"
