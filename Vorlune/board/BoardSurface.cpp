#include "Vorlune/board/BoardSurface.h"

#include "Vorlune/widgets/Palette.h"

#include "Vorlune/board/DesktopGridView.h"
#include "Vorlune/state/SystemLog.h"
#include "core/spaces/Space.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace vorlune::app {

namespace {

QString frameText(const QRect &frame)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
}

// The window system lists screens in its pixels; Qt places windows in its own.
QRect logicalFrame(const QRect &frame)
{
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->geometry().topLeft() == frame.topLeft() && screen->devicePixelRatio() != 1.0)
            return QRect(frame.topLeft(), (QSizeF(frame.size()) / screen->devicePixelRatio()).toSize());
    }
    return frame;
}

// Raising is the window manager's; a platform without one only complains.
void raise(QWidget &panel)
{
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        panel.raise();
}

const Qt::WindowFlags panelFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;

} // namespace

KeyPanel::KeyPanel(QWidget *parent) : QWidget(parent, panelFlags)
{
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(QStringLiteral("Vorlune Board"));
}

bool KeyPanel::event(QEvent *event)
{
    // Before QWidget sees Tab as focus navigation: Tab is a Board key.
    if (event->type() == QEvent::KeyPress && onKey && onKey(*static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void KeyPanel::setSeeThrough(bool on)
{
    if (testAttribute(Qt::WA_TranslucentBackground) == on)
        return;
    // A window's depth is chosen when it is created: the next showing creates it anew.
    if (internalWinId())
        destroy();
    setAttribute(Qt::WA_TranslucentBackground, on);
}

void KeyPanel::paintEvent(QPaintEvent *)
{
    // Stands in for a blurred backdrop: dark enough to read over any wallpaper.
    QColor backdrop = Palette::boardBackdrop();
    if (!testAttribute(Qt::WA_TranslucentBackground))
        backdrop.setAlpha(255);
    QPainter painter(this);
    painter.fillRect(rect(), backdrop);
}

void KeyPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        emit resignedKey();
}

BoardSurface::BoardSurface(const BoardServices &services, const ScreenInfo &screen,
                           std::optional<QString> displayUuid, QObject *parent)
    : QObject(parent)
    , m_isCompositing(services.isCompositing)
    , m_prepareToMap(services.prepareToMap)
    , m_screen(screen)
    , m_displayUuid(std::move(displayUuid))
    , m_model(std::make_unique<BoardModel>(services.catalog, services.settings, services.provider,
                                                   services.store))
    , m_panel(std::make_unique<KeyPanel>())
{
    m_panel->setSeeThrough(isCompositing());
    auto *layout = new QVBoxLayout(m_panel.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_grid = new DesktopGridView(services, *m_model, m_panel.get());
    layout->addWidget(m_grid);
    connect(m_grid, &DesktopGridView::tileHovered, this, &BoardSurface::takeKeyForHover);
    // Narrowed to another display, the tiles show that display's windows.
    m_model->onScopeChanged = [this] { refreshPreviews(); };
    // Hidden, the Board follows no switch: showing it brings it up to date.
    m_model->isShown = [this] { return isVisible(); };
}

void BoardSurface::refreshPreviews()
{
    const QScreen *screen = qtScreen();
    m_grid->refreshPreviews(QRectF(m_screen.frame), screen ? screen->devicePixelRatio() : 1.0);
}

// Typing follows the pointer to this screen.
void BoardSurface::takeKeyForHover(const std::optional<QString> &key)
{
    if (key && m_panel->isVisible() && !m_panel->isKey() && !m_ignoresMouse) {
        raise(*m_panel);
        m_panel->activateWindow();
    }
}

BoardSurface::~BoardSurface() = default;

QScreen *BoardSurface::qtScreen() const
{
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->name() == m_screen.name || screen->geometry() == m_screen.frame)
            return screen;
    }
    if (QScreen *screen = QGuiApplication::screenAt(m_screen.frame.center()))
        return screen;
    return QGuiApplication::primaryScreen();
}

QRect BoardSurface::panelFrame() const
{
    return m_panel->geometry();
}

void BoardSurface::layOut()
{
    m_panel->setGeometry(logicalFrame(m_screen.frame));
    if (QLayout *layout = m_panel->layout())
        layout->activate();
}

bool BoardSurface::isCompositing() const
{
    return !m_isCompositing || m_isCompositing();
}

// A window kept above others is still shrunk to leave a panel, or placed off the
// screen's top, by some window managers, and listed on their taskbars: the Board
// asks to cover its screen and to stay off taskbars and pagers before every showing.
void BoardSurface::showCovering()
{
    if (!m_panel->isVisible()) {
        m_panel->setSeeThrough(isCompositing());
        if (m_prepareToMap)
            m_prepareToMap(*m_panel);
    }
    m_panel->show();
}

void BoardSurface::setClickThrough(bool on)
{
    if (m_ignoresMouse == on)
        return;
    m_ignoresMouse = on;
    // Changing window flags re-creates the window, so the panel is shown afterwards.
    const bool wasVisible = m_panel->isVisible();
    m_panel->setWindowFlag(Qt::WindowTransparentForInput, on);
    m_panel->setWindowFlag(Qt::WindowDoesNotAcceptFocus, on);
    if (wasVisible)
        showCovering();
}

void BoardSurface::show(bool makeKey)
{
    SystemLog::write(QStringLiteral("Vorlune Board: surface %1 frame %2 key %3")
                         .arg(shortUuid(m_displayUuid), frameText(m_screen.frame))
                         .arg(makeKey ? 1 : 0));
    setClickThrough(false);
    m_model->recomputeIfStale();
    layOut();
    m_panel->setWindowOpacity(1.0);
    m_panel->setAttribute(Qt::WA_ShowWithoutActivating, !makeKey);
    showCovering();
    raise(*m_panel);
    if (makeKey) {
        m_panel->activateWindow();
        m_panel->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void BoardSurface::showAsDropTarget()
{
    m_model->recomputeIfStale();
    m_model->setDropMode(true);
    m_model->setSelectedKey(std::nullopt);
    setClickThrough(true);
    layOut();
    m_panel->setWindowOpacity(1.0);
    m_panel->setAttribute(Qt::WA_ShowWithoutActivating, true);
    showCovering();
    raise(*m_panel);
}

void BoardSurface::hide()
{
    m_panel->hide();
    setClickThrough(false);
}

bool BoardSurface::isVisible() const
{
    return m_panel->isVisible();
}

QPointF BoardSurface::globalPoint(QPointF windowPoint) const
{
    return windowPoint + QPointF(m_panel->geometry().topLeft());
}

QPointF BoardSurface::windowPoint(QPointF globalPoint) const
{
    return globalPoint - QPointF(m_panel->geometry().topLeft());
}

std::optional<QString> BoardSurface::tileKey(QPointF global) const
{
    const QPointF point = windowPoint(global);
    const auto &frames = m_model->tileWindowFrames();
    for (auto it = frames.cbegin(); it != frames.cend(); ++it) {
        if (it.value().contains(point))
            return it.key();
    }
    return std::nullopt;
}

void BoardSurface::updateDropHighlight(QPointF global)
{
    if (!m_model->dropMode())
        return;
    const auto key = tileKey(global);
    if (key == m_model->selectedKey())
        return;
    SystemLog::write(QStringLiteral("Vorlune drop: over %1 (%2 tile frames)")
                         .arg(key.value_or(QStringLiteral("nothing")))
                         .arg(m_model->tileWindowFrames().size()));
    m_model->setSelectedKey(key);
}

void BoardSurface::setIncomingLink(const std::optional<Desktop> &desktop, QPointF global)
{
    if (!desktop) {
        if (m_model->incomingLink())
            m_model->setIncomingLink(std::nullopt);
        return;
    }
    std::optional<QString> target;
    if (const auto key = tileKey(global); key && *key != desktop->key) {
        for (const Desktop &result : m_model->results()) {
            if (result.key == *key && result.space.kind == SpaceKind::user) {
                target = key;
                break;
            }
        }
    }
    m_model->setIncomingLink(BoardModel::IncomingLink{*desktop, windowPoint(global), target});
}

} // namespace vorlune::app

#include "moc_BoardSurface.cpp"
