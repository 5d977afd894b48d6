/*
 * Arranges widgets in wrapped lines, like words in a paragraph. The static arrange() does the
 * geometry from sizes alone; heightForWidth(), sizeHint() and setGeometry() feed it the items'
 * size hints, so the height promised to a parent matches the lines later laid out at that width.
 * The layout owns the items in m_items until takeAt() hands one over.
 */
#include "Vorlune/tour/FlowLayout.h"

#include <QWidget>
#include <algorithm>

namespace vorlune::app {

FlowLayout::FlowLayout(int spacing, int lineSpacing, QWidget *parent)
    : QLayout(parent), m_spacing(spacing), m_lineSpacing(lineSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

FlowLayout::Arrangement FlowLayout::arrange(int maxWidth, const QList<QSize> &sizes, int spacing, int lineSpacing)
{
    Arrangement result;
    int x = 0, y = 0, lineHeight = 0, usedWidth = 0;
    for (const QSize &size : sizes) {
        // The x > 0 test keeps an item wider than the line from leaving an empty line above it.
        // With maxWidth 100, spacing 4 and widths 60, 30 and 20, the second item ends at 94 and
        // the third, which would start at 98, wraps.
        if (x > 0 && x + size.width() > maxWidth) {
            y += lineHeight + lineSpacing;
            x = 0;
            lineHeight = 0;
        }
        result.positions.append(QPoint(x, y));
        x += size.width() + spacing;
        lineHeight = std::max(lineHeight, size.height());
        // x already includes the gap after this item, which must not count towards the width.
        usedWidth = std::max(usedWidth, x - spacing);
    }
    result.size = QSize(usedWidth, y + lineHeight);
    return result;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    // value() gives null past the end, which is how Qt's walks over a layout know to stop.
    return m_items.value(index);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(width, itemSizes(), m_spacing, m_lineSpacing).size.height();
}

QSize FlowLayout::sizeHint() const
{
    return arrange(defaultWidth, itemSizes(), m_spacing, m_lineSpacing).size;
}

QSize FlowLayout::minimumSize() const
{
    // As narrow as the widest item; the height follows heightForWidth.
    int widest = 0;
    for (const QSize &size : itemSizes())
        widest = std::max(widest, size.width());
    return QSize(widest, 0);
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QList<QSize> sizes = itemSizes();
    const Arrangement arrangement = arrange(rect.width(), sizes, m_spacing, m_lineSpacing);
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_items[i]->setGeometry(QRect(rect.topLeft() + arrangement.positions[i], sizes[i]));
}

QList<QSize> FlowLayout::itemSizes() const
{
    QList<QSize> sizes;
    sizes.reserve(m_items.size());
    for (QLayoutItem *item : m_items)
        sizes.append(item->sizeHint());
    return sizes;
}

} // namespace vorlune::app
