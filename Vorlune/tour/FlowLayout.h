#pragma once

#include <QLayout>
#include <QList>
#include <QPoint>
#include <QSize>

namespace vorlune::app {

// Places its items left to right and wraps them into lines, never splitting or
// squeezing an item: one wider than the line stands alone on its own line.
class FlowLayout : public QLayout {
public:
    struct Arrangement {
        QList<QPoint> positions;
        QSize size;
    };

    FlowLayout(int spacing, int lineSpacing, QWidget *parent = nullptr);
    ~FlowLayout() override;

    // Greedy lines of at most `maxWidth`; items at their ideal sizes, in order.
    static Arrangement arrange(int maxWidth, const QList<QSize> &sizes, int spacing, int lineSpacing);
    // The width asked of a flow that is offered none.
    static constexpr int defaultWidth = 380;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    QList<QSize> itemSizes() const;

    QList<QLayoutItem *> m_items;
    int m_spacing;
    int m_lineSpacing;
};

} // namespace vorlune::app
