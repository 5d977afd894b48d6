#pragma once

#include "Vorlune/state/TrayStyle.h"
#include "core/catalog/DisplayDesktops.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <optional>

namespace vorlune::app {

// One run of the title: text in one font, maybe coloured, maybe raised.
struct TitleRun {
    QString text;
    QFont font;
    std::optional<QColor> color;
    int baselineOffset = 0;

    bool operator==(const TitleRun &) const = default;
};

// The styled title: a list of runs, shown as rich text in the status item's
// tooltip and at the head of its menu.
struct StyledTitle {
    QList<TitleRun> runs;

    QString plainText() const;
    QString toHtml() const;
    double width() const;
    bool isEmpty() const { return runs.isEmpty(); }
    void append(const StyledTitle &other) { runs += other.runs; }
    void append(TitleRun run) { runs.append(std::move(run)); }
};

// The short text beside the status item's image: the current desktop's name, one
// dot per desktop, a number with letters, or nothing.
class TrayTitle {
public:
    struct Input {
        TrayStyle style = TrayStyle::currentName;
        double maxWidth = 240;
        bool showAllDisplays = false;
        bool hideDimmed = false;
        bool showColors = true;
        std::optional<DisplayId> focusDisplay;
        QList<DisplayDesktops> displays;
    };

    static StyledTitle make(const Input &input);

    static const QFont &menuBarFont();
    static const QFont &dotFont();
    static double textWidth(const QString &text);

    static QList<DisplayDesktops> orderedDisplays(const Input &input);
    static QString truncateMiddle(const QString &text, double maxWidth);
    static StyledTitle styledName(const QString &text, const Desktop &desktop, bool showColors);
    static StyledTitle indicatorGlyph(const Desktop &desktop, const Input &input);
    static StyledTitle indicatorRow(const QList<Desktop> &desktops, bool leading, bool trailing, const Input &input);
    static StyledTitle indicators(const QList<Desktop> &desktops, const Input &input);
};

} // namespace vorlune::app
