/*
 * Checks where a line of text being edited, its caret and its selection are placed in a field, for
 * a name that fits and for one that is too long. Only positions are computed, from font metrics
 * and a rectangle; nothing is painted.
 */
#include "Vorlune/widgets/EditedLinePainter.h"

#include <QFont>
#include <gtest/gtest.h>

using namespace vorlune;
using namespace vorlune::app;

TEST(EditedLinePainterTest, TheCursorAndTheSelectionStayInTheFieldWhereverTheyAre)
{
    QFont font;
    font.setPixelSize(18);
    const QFontMetricsF metrics(font);
    const QRectF field(100, 10, 200, 24);
    const QString shortName = QStringLiteral("Mail");
    const QString longName = QStringLiteral("A name far longer than the field has room for");
    // The scrolling cases below mean something only if the name really is wider than the 200 units
    // of the field.
    ASSERT_GT(metrics.horizontalAdvance(longName), field.width());

    // A name that fits stands centred, the caret after it and the selection over it.
    const EditedLineLayout centred = layOutEditedLine(EditableLine::allSelected(shortName), metrics, field, Qt::AlignHCenter);
    // The field's centre is at 100 + 200 / 2 = 200, so a text 40 wide would start at 180 and have
    // its caret at 220.
    EXPECT_DOUBLE_EQ(centred.textLeft, field.center().x() - metrics.horizontalAdvance(shortName) / 2);
    EXPECT_DOUBLE_EQ(centred.cursorX, centred.textLeft + metrics.horizontalAdvance(shortName));
    EXPECT_DOUBLE_EQ(centred.selection.left(), centred.textLeft);
    EXPECT_DOUBLE_EQ(centred.selection.right(), centred.cursorX);
    EXPECT_EQ(layOutEditedLine(EditableLine(shortName), metrics, field, Qt::AlignLeft).textLeft, field.left());
    EXPECT_TRUE(layOutEditedLine(EditableLine(shortName), metrics, field, Qt::AlignLeft).selection.isEmpty());

    // A long one shows its end while the cursor is there, its start once it is there.
    EditableLine line(longName);
    const EditedLineLayout atEnd = layOutEditedLine(line, metrics, field, Qt::AlignHCenter);
    // The text is shifted left until its end meets the field's right edge at 300.
    EXPECT_DOUBLE_EQ(atEnd.cursorX, field.right());
    // The last argument extends the selection, so the whole name is selected while the cursor goes
    // to its start. The selection is wider than the field and must be cut to it.
    line.move(EditableLine::Direction::backward, EditableLine::Step::line, true);
    const EditedLineLayout atStart = layOutEditedLine(line, metrics, field, Qt::AlignHCenter);
    EXPECT_DOUBLE_EQ(atStart.textLeft, field.left());
    EXPECT_DOUBLE_EQ(atStart.cursorX, field.left());
    EXPECT_EQ(atStart.selection, field) << "the selection goes past the field's edge";
}
