/*
 * Builds the icon picker and keeps its grid in step with the search text and the current symbol.
 * Each change of the text, and a new selection, goes through search(), which rebuilds all the
 * cells; each cell carries its symbol's name as user data, which clicks, keys and results() read
 * back. Choices leave through pick() and do not alter the stored selection, so the owner must call
 * setSelected() for the mark to move.
 */
#include "Vorlune/widgets/IconPicker.h"

#include "Vorlune/widgets/DesktopIcon.h"
#include "Vorlune/widgets/Palette.h"
#include "Vorlune/widgets/Theme.h"
#include "core/catalog/SymbolSearch.h"
#include "core/common/AssignChanged.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace vorlune::app {

namespace {

constexpr int columns = 8;
// Eight 34-px cells and their spacing fit beside the scroll bar in the picker's width.
constexpr int columnPitch = 39;
constexpr int cellSide = 34;
constexpr int gridHeight = 200;
constexpr int pickerWidth = 360;
constexpr int padding = 12;

// One cell's picture: the symbol at 16 px on a rounded square, tinted and ringed
// with the accent colour when current.
QIcon cellIcon(const QString &symbol, bool current, const QColor &ink)
{
    QPixmap image(cellSide, cellSide);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ground = current ? Palette::accent() : ink;
    ground.setAlphaF(current ? 0.25f : 0.08f);
    constexpr double ring = 2;
    if (current)
        painter.setPen(QPen(Palette::accent(), ring));
    else
        painter.setPen(Qt::NoPen);
    painter.setBrush(ground);
    // The pen is centred on the outline, so the square is inset by half its width: it runs from 1
    // to 33 and the 2 px ring fills 0 to 34 without being cut at the pixmap's edge.
    painter.drawRoundedRect(QRectF(ring / 2, ring / 2, cellSide - ring, cellSide - ring), Theme::smallRadius,
                            Theme::smallRadius);
    const QRectF glyph((cellSide - 18) / 2.0, (cellSide - 18) / 2.0, 18, 18);
    // A symbol that can't be painted still gets a visible cell, with a question mark in it.
    if (!DesktopIcon::paintSymbol(painter, glyph, symbol, ink)) {
        painter.setPen(ink);
        painter.drawText(QRectF(0, 0, cellSide, cellSide), Qt::AlignCenter, QStringLiteral("?"));
    }
    return QIcon(image);
}

} // namespace

QString IconPicker::placeholderText()
{
    return QStringLiteral("Search icons (try \"home\", \"code\", \"music\")");
}

IconPicker::IconPicker(std::optional<QString> selected, QWidget *parent)
    : QWidget(parent), m_selected(std::move(selected))
{
    setFixedWidth(pickerWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(8);

    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(placeholderText());
    m_search->setAccessibleName(QStringLiteral("Search icons"));
    m_search->setClearButtonEnabled(true);
    // The filter sees the key presses before the field does, which lets Down leave for the grid.
    m_search->installEventFilter(this);
    connect(m_search, &QLineEdit::textChanged, this, &IconPicker::search);
    column->addWidget(m_search);

    m_grid = new QListWidget(this);
    m_grid->setViewMode(QListView::IconMode);
    m_grid->setFlow(QListView::LeftToRight);
    m_grid->setWrapping(true);
    m_grid->setResizeMode(QListView::Adjust);
    m_grid->setMovement(QListView::Static);
    m_grid->setUniformItemSizes(true);
    m_grid->setIconSize(QSize(cellSide, cellSide));
    // Eight columns of 39 px take 312 of the 336 px left between the paddings, so 24 px remain for
    // the scroll bar. The Up key in eventFilter() relies on there being eight cells to a row.
    m_grid->setGridSize(QSize(columnPitch, cellSide + 6));
    m_grid->setSpacing(0);
    m_grid->setFixedHeight(gridHeight);
    // A bar that is always there keeps the width for cells the same for few and many results, so
    // the number of columns doesn't change with the search.
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->setAccessibleName(QStringLiteral("Icons"));
    m_grid->installEventFilter(this);
    connect(m_grid, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { pick(item->data(Qt::UserRole).toString()); });
    connect(m_grid, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { pick(item->data(Qt::UserRole).toString()); });
    column->addWidget(m_grid);

    auto *bar = new QHBoxLayout;
    m_noMatch = new QLabel(QStringLiteral("No icons match"), this);
    m_noMatch->setTextFormat(Qt::PlainText);
    QPalette muted = m_noMatch->palette();
    muted.setColor(QPalette::WindowText, muted.color(QPalette::PlaceholderText));
    m_noMatch->setPalette(muted);
    bar->addWidget(m_noMatch);
    bar->addStretch(1);
    m_noIcon = new QPushButton(QStringLiteral("No icon"), this);
    m_noIcon->setAutoDefault(false);
    connect(m_noIcon, &QPushButton::clicked, this, [this] { pick(std::nullopt); });
    bar->addWidget(m_noIcon);
    column->addLayout(bar);

    setFocusProxy(m_search);
    // Comes last because it fills the grid and shows or hides the "No icons match" label, which
    // must both exist by now.
    search();
}

void IconPicker::setSelected(const std::optional<QString> &selected)
{
    // The mark is painted into the cells' icons, so moving it takes a rebuild of the grid.
    if (assignChanged(m_selected, selected))
        search();
}

QStringList IconPicker::results() const
{
    QStringList symbols;
    for (int row = 0; row < m_grid->count(); ++row)
        symbols << m_grid->item(row)->data(Qt::UserRole).toString();
    return symbols;
}

void IconPicker::search()
{
    const QStringList symbols = SymbolSearch::search(m_search->text(), resultLimit);
    const QColor ink = palette().color(QPalette::WindowText);
    // Clearing deletes the items, so no item pointer may be kept across a search.
    m_grid->clear();
    for (const QString &symbol : symbols) {
        // Giving the grid as parent appends the item and hands over its ownership. With no symbol
        // selected the comparison is false for every cell, so none is marked.
        auto *item = new QListWidgetItem(cellIcon(symbol, symbol == m_selected, ink), QString(), m_grid);
        item->setData(Qt::UserRole, symbol);
        item->setToolTip(symbol);
        item->setSizeHint(QSize(columnPitch, cellSide + 6));
        if (symbol == m_selected)
            m_grid->setCurrentItem(item);
    }
    m_noMatch->setVisible(symbols.isEmpty());
}

void IconPicker::pick(const std::optional<QString> &symbol)
{
    // An empty optional stands for "No icon"; without a handler the choice is dropped.
    if (onPick)
        onPick(symbol);
}

bool IconPicker::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // With no results Down stays with the search field. Otherwise the focus moves to the marked
    // cell, or to the first one when there is no current item, so that the arrows have a place to
    // start from.
    if (watched == m_search && key->key() == Qt::Key_Down && m_grid->count() > 0) {
        m_grid->setFocus(Qt::TabFocusReason);
        if (!m_grid->currentItem())
            m_grid->setCurrentRow(0);
        return true;
    }
    // These keys are consumed here even without a current item, so the list doesn't also act on
    // them and report the same choice through itemActivated.
    if (watched == m_grid && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter
                              || key->key() == Qt::Key_Space)) {
        if (QListWidgetItem *item = m_grid->currentItem())
            pick(item->data(Qt::UserRole).toString());
        return true;
    }
    // Rows count cells, not lines: 0 to 7 are the top line, where Up returns to the search field,
    // while from 8 on the list moves up itself. Without a current item the row is -1, which also
    // leads back to the field.
    if (watched == m_grid && key->key() == Qt::Key_Up && m_grid->currentRow() < columns) {
        m_search->setFocus(Qt::TabFocusReason);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vorlune::app

#include "moc_IconPicker.cpp"
