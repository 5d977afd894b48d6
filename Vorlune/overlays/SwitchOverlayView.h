#pragma once

#include "Vorlune/widgets/RoundedWindow.h"
#include "core/catalog/Desktop.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QRectF>
#include <QStaticText>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

namespace vorlune::app {

// One display of a linked group on the name card: its label and whether it shows
// the requested desktop.
struct DisplayMark {
    QString name;
    bool landed = false;

    bool operator==(const DisplayMark &) const = default;
};

// What one name card says: the desktop now showing, the marks of a linked group
// (empty otherwise) and the note about displays that went elsewhere.
struct SwitchOverlayView {
    Desktop desktop;
    QList<DisplayMark> marks;
    std::optional<QString> note;

    bool operator==(const SwitchOverlayView &) const = default;
};

// Where each part of a card goes inside a panel of a given size: the desktop's
// mark, as the Board shows it, beside its name, then the marks of a linked group
// and the note. The card hugs its content and sits in the middle; what does not
// fit is cut with an ellipsis.
struct SwitchOverlayLayout {
    struct Mark {
        QRectF dot;
        QRectF label;
        QString text;
        bool landed = false;

        bool operator==(const Mark &) const = default;
    };

    QRectF card;
    QRectF glyph;
    QRectF name;
    QString nameText;
    QList<Mark> marks;
    QRectF note;
    QStringList noteLines;

    // Title, then marks, then note: 1, 2 or 3.
    int rowCount() const { return 1 + (marks.isEmpty() ? 0 : 1) + (noteLines.isEmpty() ? 0 : 1); }

    static SwitchOverlayLayout of(const SwitchOverlayView &view, QSizeF panel);

    bool operator==(const SwitchOverlayLayout &) const = default;

    static constexpr double rowSpacing = 10;
    static constexpr double glyphSpacing = 16;
    static constexpr double glyphSize = 30;
    static constexpr double markSpacing = 18;
    static constexpr double dotSpacing = 6;
    static constexpr double dotSize = 9;
    static constexpr int noteLineLimit = 2;
    static constexpr double horizontalPadding = 30;
    static constexpr double verticalPadding = 22;
    static constexpr double cornerRadius = 22;
    // Room left around the card for its shadow.
    static constexpr double shadowRadius = 18;
    static constexpr double shadowOffsetY = 6;

    static QFont nameFont();
    static QFont markFont();
    static QFont noteFont();
};

// The content of one card panel: draws a SwitchOverlayView. It takes no input.
class SwitchOverlayHost : public QWidget {
    Q_OBJECT
public:
    explicit SwitchOverlayHost(QWidget *parent = nullptr, CompositorCheck compositor = {});

    const SwitchOverlayView &view() const { return m_view; }
    void setView(SwitchOverlayView view);
    const SwitchOverlayLayout &cardLayout() const { return m_layout; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Without a compositor the card's window is cut to the card.
    void fitWindow(RoundedFit fit);
    // The card and its shadow: all the host draws.
    QRect paintedArea() const;
    // The card's shadow, fill and border, drawn once for each size and place.
    const QPixmap &cardBackground();
    const QStaticText &nameText(const QString &name);
    const SwitchOverlayLayout &layoutFor(const SwitchOverlayView &view);

    CompositorCheck m_compositor;
    SwitchOverlayView m_view;
    // Laid out once per card and panel size: each switch measures its name once.
    SwitchOverlayLayout m_layout;
    // The cards of the desktops switched between, laid out once each for the panel's size.
    QHash<QString, SwitchOverlayLayout> m_layouts;
    std::optional<QRectF> m_fittedCard;
    // The card's background for each size and place it was drawn in, up to a few.
    QHash<QString, QPixmap> m_backgrounds;
    // The names of the desktops switched between, shaped once each.
    QHash<QString, QStaticText> m_nameTexts;
};

} // namespace vorlune::app
