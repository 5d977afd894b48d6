#include "Vorlune/board/BoardPopover.h"

#include "Vorlune/widgets/Theme.h"
#include "Vorlune/widgets/WheelGuard.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace vorlune::app {

namespace {

// Hands the Board's palette down to every control of a popover, those added
// later included: controls that carry a style sheet of their own do not take
// their parent's palette by themselves.
class BoardPaletteKeeper : public QObject {
public:
    using QObject::QObject;

    static void keep(QWidget &root)
    {
        const QPalette palette = Theme::boardPalette();
        for (QWidget *widget : root.findChildren<QWidget *>()) {
            if (widget->palette() != palette)
                widget->setPalette(palette);
            // A picker's list opens in a window of its own, which takes no palette
            // from its picker.
            if (auto *picker = qobject_cast<QComboBox *>(widget); picker && picker->view()->window()->palette() != palette) {
                picker->view()->window()->setPalette(palette);
                picker->view()->setPalette(palette);
            }
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest
            || event->type() == QEvent::ChildPolished)
            keep(*static_cast<QWidget *>(watched));
        return false;
    }
};

// Calls its hook as the watched window is about to be mapped.
class ShowingWatch : public QObject {
public:
    ShowingWatch(QWidget &window, std::function<void(QWidget &)> showing) : QObject(&window), m_showing(std::move(showing)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched == parent())
            m_showing(*static_cast<QWidget *>(watched));
        return false;
    }

private:
    std::function<void(QWidget &)> m_showing;
};

} // namespace

void setUpBoardPopover(QWidget &popover, const QString &title, int width)
{
    popover.setAttribute(Qt::WA_TranslucentBackground);
    popover.setAttribute(Qt::WA_DeleteOnClose);
    popover.setWindowTitle(title);
    popover.setFixedWidth(width);
    // The palette, not a style sheet, carries the light text: a sheet on the
    // popover would give its controls the default palette back.
    popover.setPalette(Theme::boardPalette());
    popover.installEventFilter(new BoardPaletteKeeper(&popover));
    guardWheel(popover);
}

void setUpBoardMenu(QMenu &menu)
{
    menu.setPalette(Theme::boardPalette());
    for (QMenu *submenu : menu.findChildren<QMenu *>())
        submenu->setPalette(Theme::boardPalette());
}

void setUpBoardPrompt(QDialog &prompt, const std::function<void(QWidget &prompt)> &prepareToMap)
{
    // Wide enough that a paragraph reads in a few lines instead of a tall column.
    constexpr int readableWidth = 440;
    prompt.setPalette(Theme::boardPalette());
    prompt.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::WindowStaysOnTopHint);
    for (QLabel *label : prompt.findChildren<QLabel *>()) {
        if (!label->wordWrap() || label->text().isEmpty())
            continue;
        const int textWidth = QFontMetrics(label->font()).horizontalAdvance(label->text());
        label->setMinimumWidth(std::min(textWidth, readableWidth));
    }
    // The window manager drops some hints when a window is hidden: asked again at
    // each showing, which reaches the prompt before it is mapped.
    if (prepareToMap)
        prompt.installEventFilter(new ShowingWatch(prompt, prepareToMap));
}

void paintBoardPopoverFrame(QPainter &painter, const QWidget &popover)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::hairline, 1));
    painter.setBrush(Theme::popoverBackground);
    painter.drawRoundedRect(QRectF(popover.rect()).adjusted(0.5, 0.5, -0.5, -0.5), Theme::popoverRadius,
                            Theme::popoverRadius);
}

} // namespace vorlune::app
