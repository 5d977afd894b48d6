/*
 * Works out where a line under edit stands in its field and paints it there. The painting takes
 * its positions from the layout, measured in the painter's font, so a caller placing a caret must
 * lay out with that same font or the caret drifts off the text.
 */
#include "Vorlune/widgets/EditedLinePainter.h"

#include <QPainter>

#include <algorithm>

namespace vorlune::app {

EditedLineLayout layOutEditedLine(const EditableLine &line, const QFontMetricsF &metrics, const QRectF &field,
                                  Qt::Alignment alignment)
{
    const QString &text = line.text();
    const auto advanceTo = [&](qsizetype position) { return metrics.horizontalAdvance(text.left(position)); };
    const double width = metrics.horizontalAdvance(text);
    const double room = std::max(0.0, field.width());
    EditedLineLayout layout;
    // Text that is too wide moves left just enough to bring the cursor to the right edge. With
    // room 100, width 150 and the cursor 120 into the text, the shift is 20 and cursorX ends 100
    // from the field's left.
    if (width <= room)
        layout.textLeft = alignment.testFlag(Qt::AlignHCenter) ? field.center().x() - width / 2 : field.left();
    else
        layout.textLeft = field.left() - std::clamp(advanceTo(line.cursor()) - room, 0.0, width - room);
    layout.cursorX = layout.textLeft + advanceTo(line.cursor());
    if (line.hasSelection()) {
        const double from = layout.textLeft + advanceTo(line.selectionStart());
        const double to = layout.textLeft + advanceTo(line.selectionEnd());
        layout.selection = QRectF(from, field.top(), to - from, field.height()).intersected(field);
    }
    return layout;
}

void paintEditedLine(QPainter &painter, const EditableLine &line, const QRectF &field, Qt::Alignment alignment,
                     const QColor &text, const QColor &selection)
{
    const EditedLineLayout layout = layOutEditedLine(line, QFontMetricsF(painter.font()), field, alignment);
    painter.save();
    painter.setClipRect(field);
    if (!layout.selection.isEmpty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(selection);
        painter.drawRect(layout.selection);
    }
    painter.setPen(text);
    // The huge width keeps the text's own rectangle from cutting it; the clip does that at the
    // field's edges.
    painter.drawText(QRectF(layout.textLeft, field.top(), 1e6, field.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     line.text());
    painter.restore();
}

} // namespace vorlune::app
