#pragma once

#include "core/common/EditableLine.h"

#include <QColor>
#include <QFontMetricsF>
#include <QRectF>
#include <qnamespace.h>

class QPainter;

namespace vorlune::app {

// Where a line under edit stands in its field: centred or from the left while it
// fits, else moved along so that the cursor stays in view (the end of a long name
// shows while the cursor is there).
struct EditedLineLayout {
    double textLeft = 0;
    double cursorX = 0;
    // Empty without a selection.
    QRectF selection;

    bool operator==(const EditedLineLayout &) const = default;
};

// `alignment`: Qt::AlignHCenter or Qt::AlignLeft, while the text fits.
EditedLineLayout layOutEditedLine(const EditableLine &line, const QFontMetricsF &metrics, const QRectF &field,
                                  Qt::Alignment alignment);

// Draws the selection's background, then the text, inside the field, in the
// painter's font. The caret is the caller's, at the layout's cursorX.
void paintEditedLine(QPainter &painter, const EditableLine &line, const QRectF &field, Qt::Alignment alignment,
                     const QColor &text, const QColor &selection);

} // namespace vorlune::app
