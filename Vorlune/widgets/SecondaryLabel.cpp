/*
 * Builds a label in smaller, dimmer text, deriving size and colour from the label's own font and
 * palette so that it follows the platform theme.
 */
#include "Vorlune/widgets/SecondaryLabel.h"

#include <QLabel>

namespace vorlune::app {

QLabel *secondaryLabel(const QString &text, TextStyle style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * (style == TextStyle::subheadline ? 0.9 : 0.95));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    label->setPalette(palette);
    if (style == TextStyle::subheadline) {
        label->setWordWrap(true);
        // A wrapped text's height hint becomes its least height, so a crowded layout cannot
        // squeeze lines away.
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    }
    return label;
}

} // namespace vorlune::app
