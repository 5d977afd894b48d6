/*
 * Puts a short text notice in a frameless window of its own that closes itself after the given
 * time. File-wide guarded pointers hold the current panel and its timer, and turn null once Qt
 * deletes those objects, so show() can drop an earlier toast without knowing whether it still
 * exists. Each panel owns its timer, which therefore dies with it.
 */
#include "Vorlune/widgets/Toast.h"

#include "Vorlune/widgets/Theme.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cmath>

namespace vorlune::app {

namespace {

class ToastPanel : public QWidget {
public:
    explicit ToastPanel(const QString &text)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                               | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput
                               | Qt::X11BypassWindowManagerHint)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_DeleteOnClose);
        setFocusPolicy(Qt::NoFocus);

        auto *label = new QLabel(text, this);
        QFont font = label->font();
        font.setPointSizeF(13);
        font.setWeight(QFont::Medium);
        label->setFont(font);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(false);
        // Markup characters in the text show literally instead of being taken for rich text.
        label->setTextFormat(Qt::PlainText);
        label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(14, 7, 14, 7);
        layout->addWidget(label);
        // Sizes the panel before it shows, because originFor() needs the final width to centre it.
        adjustSize();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::toastBackground);
        painter.drawRoundedRect(rect(), Theme::plateRadius, Theme::plateRadius);
    }
};

QPointer<QWidget> currentPanel;
QPointer<QTimer> hideTimer;

QPoint originFor(const QSize &size)
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QPoint(400 - size.width() / 2, 12);
    const QRect frame = screen->geometry();
    const QRect visible = screen->availableGeometry();
    // QRect::center() rounds down, hence the + 1: on a 1920-pixel screen starting at 0 it gives
    // 959, so a panel 200 wide starts at 960 - 100 = 860. The top comes from the available area,
    // below a bar reserved there.
    return QPoint(frame.center().x() + 1 - size.width() / 2, visible.top() + 12);
}

} // namespace

void Toast::showThrough(const std::function<void(const QString &text, double seconds)> &callback,
                        const QString &text, double seconds)
{
    if (callback)
        callback(text, seconds);
    else
        show(text, seconds);
}

void Toast::show(const QString &text, double seconds)
{
    if (hideTimer)
        hideTimer->deleteLater();
    if (currentPanel)
        currentPanel->close();

    auto *panel = new ToastPanel(text);
    panel->move(originFor(panel->size()));
    panel->show();
    currentPanel = panel;

    auto *timer = new QTimer(panel);
    timer->setSingleShot(true);
    // 2.5 seconds gives 2500 ms; negative, infinite or NaN input gives 0, closing the toast at the
    // next timer pass. The cap below keeps the conversion within int.
    const double ms = std::isfinite(seconds) ? std::max(0.0, seconds * 1000.0) : 0.0;
    timer->setInterval(int(std::min(ms, 2'000'000'000.0)));
    QPointer<QWidget> own = panel;
    QObject::connect(timer, &QTimer::timeout, panel, [own] {
        if (own)
            own->close(); // clears currentPanel through QPointer when it is this panel
    });
    timer->start();
    hideTimer = timer;
}

QWidget *Toast::panel()
{
    // close() hides the panel at once but its deletion is deferred, so a non-null pointer alone
    // does not mean a toast is showing.
    return currentPanel && currentPanel->isVisible() ? currentPanel.data() : nullptr;
}

} // namespace vorlune::app
