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
            if (auto *picker = qobject_cast<QComboBox *>(widget))
                keepList(*picker);
        }
    }

    // A picker's list opens in a window of its own, which takes no palette from its
    // picker: the picker hands it the menus' palette of the whole program whenever
    // its own changes. The list takes the Board's again each time it opens.
    static void keepList(QComboBox &picker)
    {
        QWidget *list = picker.view()->window();
        if (list == picker.window() || list->property(listKept).toBool())
            return;
        list->setProperty(listKept, true);
        list->installEventFilter(new BoardPaletteKeeper(list));
        darken(*list);
    }

    static void darken(QWidget &list)
    {
        const QPalette palette = Theme::boardPalette();
        list.setPalette(palette);
        for (QWidget *widget : list.findChildren<QWidget *>())
            widget->setPalette(palette);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->property(listKept).toBool()) {
            if (event->type() == QEvent::Show)
                darken(*widget);
            return false;
        }
        if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest
            || event->type() == QEvent::ChildPolished)
            keep(*widget);
        return false;
    }

private:
    static constexpr char listKept[] = "vorlune.boardList";
};

// Watches a prompt of the Board: asks its hook as the prompt is about to be
// mapped, and ends the prompt as Cancel does once the window manager minimises
// it. Some window managers offer to minimise any dialog (openbox), and a prompt
// out of sight would hold up every other window of the program, the Board and
// the tray's menu included, with nothing on screen to show why.
class PromptWatch : public QObject {
public:
    PromptWatch(QDialog &prompt, std::function<void(QWidget &)> showing) : QObject(&prompt), m_showing(std::move(showing)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Asked for the prompt only, and never while it is being destroyed.
        auto *prompt = qobject_cast<QDialog *>(watched);
        if (!prompt || watched != parent())
            return false;
        if (event->type() == QEvent::Show && m_showing)
            m_showing(*prompt);
        if (event->type() == QEvent::WindowStateChange && prompt->isVisible()
            && (prompt->windowState() & Qt::WindowMinimized))
            QMetaObject::invokeMethod(prompt, &QDialog::reject, Qt::QueuedConnection);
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
    // It waits for its answer without holding up the other windows: the tray icon takes
    // the next click, and brings the prompt back wherever the window manager put it.
    prompt.setWindowModality(Qt::WindowModal);
    for (QLabel *label : prompt.findChildren<QLabel *>()) {
        if (!label->wordWrap() || label->text().isEmpty())
            continue;
        const int textWidth = QFontMetrics(label->font()).horizontalAdvance(label->text());
        label->setMinimumWidth(std::min(textWidth, readableWidth));
    }
    // The window manager drops some hints when a window is hidden: asked again at
    // each showing, which reaches the prompt before it is mapped.
    prompt.installEventFilter(new PromptWatch(prompt, prepareToMap));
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
