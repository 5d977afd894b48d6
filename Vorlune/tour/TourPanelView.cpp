/*
 * Draws the tour card by building its widgets anew from the model at each change, either as the
 * full card or as one line. Clicks go back through the model's callbacks, which may change the
 * model and so rebuild the card while the click is still being handled. Presses and moves on the
 * view itself drag the window the model names in `panel`. The drag's state lives in the view, not
 * in the content, so a rebuild in the middle of a drag does not end it.
 */
#include "Vorlune/tour/TourPanelView.h"

#include "Vorlune/tour/FragmentFlow.h"
#include "Vorlune/tour/KeyCap.h"
#include "Vorlune/tour/ProgressDots.h"
#include "Vorlune/tour/TourPanelModel.h"
#include "Vorlune/widgets/Palette.h"
#include "Vorlune/widgets/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorlune::app {

namespace {

using Phase = TourPanelModel::Phase;

// The name becomes the object name, by which a widget can be found. Plain text shows characters
// such as "<" as they are.
QLabel *label(const QString &text, const char *name, double scale, QFont::Weight weight, bool secondary,
              QWidget *parent)
{
    auto *result = new QLabel(text, parent);
    result->setObjectName(QString::fromLatin1(name));
    result->setTextFormat(Qt::PlainText);
    Theme::scaleText(*result, scale, weight);
    if (secondary)
        fadeText(*result);
    return result;
}

// Hands the same label back, so the call can stand inside addWidget().
QLabel *wrapping(QLabel *label)
{
    label->setWordWrap(true);
    return label;
}

QLabel *checkMark(QWidget *parent)
{
    auto *mark = new QLabel(QStringLiteral("\u2714"), parent);
    mark->setObjectName(QStringLiteral("tick"));
    setTextColor(*mark, Palette::teal());
    return mark;
}

QString counterText(int number)
{
    // Step 3 gives "3 of 6"; the full card puts "Step " before it.
    return QStringLiteral("%1 of %2").arg(number).arg(TourPanelView::totalSteps);
}

} // namespace

TourPanelView::TourPanelView(TourPanelModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Holds the view at its content's size hint, so it grows and shrinks with each rebuild.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Each `changed` rebuilds at once, so several setters called in a row build the content
    // several times.
    connect(&m_model, &TourPanelModel::changed, this, &TourPanelView::rebuild);
    rebuild();
}

void TourPanelView::rebuild()
{
    // A button's own click may have caused this change: its widget goes later.
    if (m_content) {
        m_content->hide();
        // Out of the layout at once: the old content lives until the event loop deletes it and
        // must not count in the size of the new one.
        layout()->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = m_model.compact() ? buildCompact() : buildFull();
    layout()->addWidget(m_content);
    // Shown at once: for a moment without content the window would be empty, and an
    // empty window is withdrawn and mapped again, losing its place on every desktop.
    m_content->show();
    // Emitted last, when the new content is in the layout and can be measured.
    emit contentChanged();
}

QWidget *TourPanelView::buildFull()
{
    auto *card = new QWidget(this);
    card->setFixedWidth(cardWidth);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 11, 14, 11);
    column->setSpacing(8);
    const TourStep step = m_model.step();
    const Phase &phase = m_model.phase();

    auto *header = new QHBoxLayout;
    header->addWidget(label(QStringLiteral("Step ") + counterText(tourStepNumber(step)), "counter", 0.85,
                            QFont::Normal, true, card));
    header->addStretch(1);
    auto *close = new QToolButton(card);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setText(QStringLiteral("\u2715"));
    close->setToolTip(QStringLiteral("Close the tour"));
    close->setAccessibleName(close->toolTip());
    close->setAutoRaise(true);
    close->setFixedSize(28, 28);
    close->setFocusPolicy(Qt::NoFocus);
    // The callback is read from the model at the click, not now, so one assigned after this build
    // is still the one called.
    connect(close, &QToolButton::clicked, this, [this] { m_model.onClose(); });
    header->addWidget(close);
    column->addLayout(header);

    // Made ahead of the switch because each phase places it: alone in the column, or beside the
    // check mark.
    QLabel *title = label(tourStepTitle(step), "title", 1.0, QFont::DemiBold, false, card);
    switch (phase.kind) {
    case Phase::Kind::instruction: {
        column->addWidget(title);
        column->addWidget(new FragmentFlow(m_model.fragments(), card));
        // What the step waits for is drawn under an instruction only; a note or a tick leaves it
        // out even while the model holds one.
        if (const auto &prompt = m_model.permission()) {
            auto *row = new QHBoxLayout;
            row->setSpacing(8);
            auto *sign = new QLabel(QStringLiteral("\u26A0"), card);
            setTextColor(*sign, Palette::amber());
            row->addWidget(sign, 0, Qt::AlignTop);
            row->addWidget(wrapping(label(prompt->text, "permissionText", 0.92, QFont::Normal, true, card)), 1);
            // Needs both a title and an action: calling an empty std::function would throw.
            // Otherwise the text stands alone.
            if (!prompt->buttonTitle.isEmpty() && prompt->action) {
                auto *button = new QPushButton(prompt->buttonTitle, card);
                button->setObjectName(QStringLiteral("permissionButton"));
                button->setFocusPolicy(Qt::NoFocus);
                // The action is copied: running it may replace the model's prompt, and the
                // function must outlive that.
                connect(button, &QPushButton::clicked, this, [action = prompt->action] { action(); });
                row->addSpacing(4);
                row->addWidget(button);
            }
            column->addSpacing(2);
            column->addLayout(row);
        }
        break;
    }
    case Phase::Kind::note:
        column->addWidget(title);
        column->addWidget(wrapping(label(phase.note, "note", 0.92, QFont::Normal, true, card)));
        break;
    case Phase::Kind::tick: {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(checkMark(card));
        row->addWidget(title, 1);
        column->addLayout(row);
        break;
    }
    }

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new ProgressDots(tourStepNumber(step), totalSteps, card));
    bottom->addStretch(1);
    // Takes a pointer to the model's member rather than the function in it, so the click calls
    // whatever is assigned by then.
    auto addButton = [&](const QString &text, const char *name, std::function<void()> TourPanelModel::*callback) {
        auto *button = new QPushButton(text, card);
        button->setObjectName(QString::fromLatin1(name));
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, [this, callback] { (m_model.*callback)(); });
        bottom->addWidget(button);
    };
    // A finished step has no buttons. The last step offers the guide and Done during a note as
    // well; an earlier one offers Skip only with its instruction, since a note already announces
    // the skip.
    if (phase.kind != Phase::Kind::tick) {
        if (tourStepIsLast(step)) {
            addButton(QStringLiteral("Open the guide"), "guideButton",
                      &TourPanelModel::onGuide);
            addButton(QStringLiteral("Done"), "doneButton", &TourPanelModel::onDone);
        }
        else if (phase.kind == Phase::Kind::instruction)
            addButton(QStringLiteral("Skip"), "skipButton", &TourPanelModel::onSkip);
    }
    column->addSpacing(2);
    column->addLayout(bottom);
    return card;
}

// The one line has no buttons and no permission prompt. A tick shows the step's title; otherwise
// the instruction's fragments stand side by side, keys as caps.
QWidget *TourPanelView::buildCompact()
{
    auto *line = new QWidget(this);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(6);
    const TourStep step = m_model.step();
    row->addWidget(label(counterText(tourStepNumber(step)), "counter", 0.85, QFont::DemiBold, true, line));
    if (m_model.phase().kind == Phase::Kind::tick) {
        row->addWidget(checkMark(line));
        row->addWidget(label(tourStepTitle(step), "title", 0.92, QFont::Normal, false, line));
    } else {
        for (const TourFragment &fragment : m_model.fragments()) {
            if (fragment.kind == TourFragment::Kind::key)
                row->addWidget(new KeyCap(fragment.string, line));
            else
                row->addWidget(label(fragment.string, "fragment", 0.92, QFont::Normal, false, line));
        }
    }
    line->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return line;
}

void TourPanelView::mousePressEvent(QMouseEvent *event)
{
    // Only the left button arms a drag; without a stored press, mouseMoveEvent() does nothing.
    if (event->button() == Qt::LeftButton)
        m_pressedAt = event->globalPosition().toPoint();
}

void TourPanelView::mouseMoveEvent(QMouseEvent *event)
{
    QWidget *panel = m_model.panel;
    if (!panel || !m_pressedAt)
        return;
    // Global coordinates, since the view moves along with the window and local ones would shift
    // under the pointer.
    const QPoint mouse = event->globalPosition().toPoint();
    if (!m_drag) {
        // Pressed at (500, 200), a move to (502, 200) is 2 and ignored; (503, 200) is 3 and starts
        // the drag.
        if ((mouse - *m_pressedAt).manhattanLength() < dragThreshold)
            return;
        // The start is taken here, not at the press, so the card does not jump by the threshold.
        m_drag = DragStart{mouse, panel->pos()};
        return;
    }
    // With the card at (100, 100) and the drag started at (503, 200), a pointer at (510, 205) puts
    // it at (107, 105).
    panel->move(mouse + m_drag->origin - m_drag->mouse);
    emit draggedByUser();
}

void TourPanelView::mouseReleaseEvent(QMouseEvent *)
{
    m_pressedAt.reset();
    m_drag.reset();
}

} // namespace vorlune::app

#include "moc_TourPanelView.cpp"
