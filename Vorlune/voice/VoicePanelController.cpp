#include "Vorlune/voice/VoicePanelController.h"

#include "Vorlune/voice/VoicePanelView.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWindow>
#include <cmath>

namespace vorlune::app {

VoicePanelController::VoicePanelController(std::shared_ptr<Clock> clock, CompositorCheck compositor, QObject *parent)
    : QObject(parent)
    , m_clock(std::move(clock))
    , m_compositor(std::move(compositor))
{
}

VoicePanelController::~VoicePanelController()
{
    removeKeyMonitor();
    m_grabRetry.reset();
    if (m_keyboardGrabbed && m_panel && m_panel->windowHandle())
        m_panel->windowHandle()->setKeyboardGrabEnabled(false);
    delete m_panel;
}

bool VoicePanelController::isPanelVisible() const { return m_panel && m_panel->isVisible(); }

void VoicePanelController::show()
{
    if (m_hideTask)
        m_hideTask->cancel();
    if (!m_panel) {
        // Drawn over everything, on every desktop, outside the window manager's
        // stacking; it never takes the focus from the window the user works in,
        // only grabs the keyboard while it listens or offers desktops.
        m_panel = new VoicePanelView(m_model, m_compositor);
        m_panel->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
            | Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus);
        m_panel->setAttribute(Qt::WA_ShowWithoutActivating);
        m_panel->setWindowTitle(QStringLiteral("Vorlune voice"));
    }
    m_model.levels = QList<float>(VoicePanelModel::barCount, 0.0F);
    emit m_model.changed();
    place();
    m_panel->setWindowOpacity(1.0);
    m_panel->show();
    m_panel->raise();
    installKeyMonitor();
    m_grabAttempts = 0;
    updateKeyboardGrab();
}

void VoicePanelController::place()
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen && !QGuiApplication::screens().isEmpty())
        screen = QGuiApplication::screens().constFirst();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Screen coordinates grow downwards here: "above the middle" subtracts.
    const double centreY = area.center().y() - 0.15 * area.height();
    m_panel->move(static_cast<int>(std::lround(area.center().x() - VoicePanelView::panelWidth / 2.0)),
        static_cast<int>(std::lround(centreY - VoicePanelView::panelHeight / 2.0)));
}

void VoicePanelController::update(const VoiceStatus &status, const QString &transcript, float level)
{
    m_model.status = status;
    m_model.transcript = transcript;
    m_model.level = level;
    m_model.levels.removeFirst();
    m_model.levels.append(level);
    emit m_model.changed();
    updateKeyboardGrab();
}

void VoicePanelController::hide(double afterSeconds)
{
    if (m_hideTask)
        m_hideTask->cancel();
    const double delay = std::isfinite(afterSeconds) && afterSeconds > 0 ? afterSeconds : 0.0;
    m_hideTask = m_clock->schedule(delay, [this] {
        removeKeyMonitor();
        if (m_panel)
            m_panel->hide();
        updateKeyboardGrab();
    });
}

bool VoicePanelController::wantsKeyboard() const
{
    if (!isPanelVisible())
        return false;
    switch (m_model.status.kind) {
    case VoiceStatus::Kind::idle:
    case VoiceStatus::Kind::requestingPermissions:
    case VoiceStatus::Kind::listening:
    case VoiceStatus::Kind::ambiguous:
        return true;
    default:
        return false;
    }
}

void VoicePanelController::updateKeyboardGrab()
{
    // A grab leaves the keyboard focus where it is: once released, the window
    // the user worked in has the keys again.
    QWindow *window = m_panel ? m_panel->windowHandle() : nullptr;
    if (!wantsKeyboard()) {
        m_grabRetry.reset();
        if (m_keyboardGrabbed && window)
            window->setKeyboardGrabEnabled(false);
        m_keyboardGrabbed = false;
        return;
    }
    if (m_keyboardGrabbed || m_grabRetry || !window)
        return;
    m_keyboardGrabbed = window->setKeyboardGrabEnabled(true);
    // The shortcut that opened the panel holds the keyboard until its key is let go.
    if (!m_keyboardGrabbed && ++m_grabAttempts < grabAttempts) {
        m_grabRetry = m_clock->schedule(grabRetrySeconds, [this] {
            m_grabRetry.reset();
            updateKeyboardGrab();
        });
    }
}

void VoicePanelController::installKeyMonitor()
{
    removeKeyMonitor();
    qApp->installEventFilter(this);
    m_keyMonitor = true;
}

void VoicePanelController::removeKeyMonitor()
{
    if (!m_keyMonitor)
        return;
    qApp->removeEventFilter(this);
    m_keyMonitor = false;
}

bool VoicePanelController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !isPanelVisible())
        return QObject::eventFilter(watched, event);
    // Keys reach the program while the panel grabs the keyboard or one of its own
    // windows has the focus: Escape and the offered numbers answer the panel.
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Escape) {
        if (onCancel)
            onCancel();
        return true;
    }
    if (m_model.status.kind != VoiceStatus::Kind::ambiguous)
        return false;
    bool ok = false;
    const int number = key->text().toInt(&ok);
    if (!ok || number < 1 || number > 3)
        return false;
    if (onPick)
        onPick(number);
    return true;
}

} // namespace vorlune::app

#include "moc_VoicePanelController.cpp"
