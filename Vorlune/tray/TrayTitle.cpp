/*
 * Builds the text that goes with the tray icon as a list of styled runs, each with its own font,
 * optional colour and raise. make() puts the displays in order, then follows the chosen style: no
 * text, a row of dots for each display, or the name or number of the first display's current
 * desktop. Widths come from font metrics, so shortening and windowing try a candidate, measure it,
 * and keep it or go on. TrayTitle holds nothing between calls but a few cached fonts.
 */
#include "Vorlune/tray/TrayTitle.h"

#include "Vorlune/widgets/DesktopIcon.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <cmath>

namespace vorlune::app {

namespace {

const QString currentDot = QStringLiteral("\u25CF");
const QString otherDot = QStringLiteral("\u25CB");
const QString colourDot = QStringLiteral("\u25CF ");
const QString leftMarker = QStringLiteral("\u2039");
const QString rightMarker = QStringLiteral(" \u203A");
const QString displaySeparator = QStringLiteral("  \u2502  ");
const QString ellipsis = QStringLiteral("\u2026");
const QString noNumber = QStringLiteral("\u2022");

QFont systemFont(double points, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

const QFont &indicatorFont(bool current)
{
    // Built on the first call and not at program start, because fonts need the application object;
    // a later change of the application font is not picked up.
    static const QFont bold = systemFont(11, QFont::Bold);
    static const QFont regular = systemFont(11, QFont::Normal);
    return current ? bold : regular;
}

TitleRun plain(const QString &text)
{
    return TitleRun{text, TrayTitle::menuBarFont(), std::nullopt, 0};
}

// Splits text into user-perceived characters, so cutting between entries never parts a letter from
// its combining accent: "e" followed by U+0301 is one entry.
QStringList graphemes(const QString &text)
{
    QStringList result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        result.append(text.mid(start, finder.position() - start));
        start = finder.position();
    }
    return result;
}

StyledTitle fallbackTitle()
{
    return StyledTitle{{plain(QStringLiteral("Desktop"))}};
}

} // namespace

QString StyledTitle::plainText() const
{
    QString text;
    for (const TitleRun &run : runs)
        text += run.text;
    return text;
}

QString StyledTitle::toHtml() const
{
    QString html;
    for (const TitleRun &run : runs) {
        QString style = QStringLiteral("font-size:%1pt;font-weight:%2;")
                            .arg(run.font.pointSizeF())
                            .arg(run.font.weight() >= QFont::Bold ? 700 : 400);
        if (run.color)
            style += QStringLiteral("color:%1;").arg(run.color->name());
        if (run.baselineOffset > 0)
            style += QStringLiteral("vertical-align:super;");
        // Both values go into one arg() call, so a desktop name containing "%1" is not taken for a
        // placeholder.
        html += QStringLiteral("<span style=\"%1\">%2</span>").arg(style, run.text.toHtmlEscaped());
    }
    return html;
}

double StyledTitle::width() const
{
    double total = 0;
    for (const TitleRun &run : runs)
        total += QFontMetricsF(run.font).horizontalAdvance(run.text);
    return total;
}

const QFont &TrayTitle::menuBarFont()
{
    static const QFont font = QApplication::font("QMenuBar");
    return font;
}

const QFont &TrayTitle::dotFont()
{
    static const QFont font = systemFont(9, QFont::Bold);
    return font;
}

double TrayTitle::textWidth(const QString &text)
{
    return QFontMetricsF(menuBarFont()).horizontalAdvance(text);
}

QList<DisplayDesktops> TrayTitle::orderedDisplays(const Input &input)
{
    QList<DisplayDesktops> displays = input.displays;
    if (input.focusDisplay) {
        // Brings the focused display to the front and keeps the rest in order: A, B, C with the
        // focus on C becomes C, A, B. Without a match the order stays.
        for (qsizetype i = 0; i < displays.size(); ++i) {
            if (displays[i].display.matches(input.focusDisplay->uuid)) {
                displays.move(i, 0);
                break;
            }
        }
    }
    // Has to follow the move, or the one display kept might not be the focused one.
    if (!input.showAllDisplays && displays.size() > 1)
        displays.resize(1);
    return displays;
}

QString TrayTitle::truncateMiddle(const QString &text, double maxWidth)
{
    // The negated test also catches NaN. Zero, negative and infinite limits mean no shortening.
    if (!(maxWidth > 0) || !std::isfinite(maxWidth))
        return text;
    if (textWidth(text) <= maxWidth)
        return text;
    const QStringList characters = graphemes(text);
    // n counts the result's characters with the ellipsis included: n = 10 gives 5 in front and 4
    // behind, n = 7 gives 3 and 3.
    for (qsizetype n = characters.size(); n >= 6; --n) {
        const qsizetype half = n / 2;
        const QString candidate = characters.mid(0, half).join(QString()) + ellipsis
            + characters.mid(characters.size() - (n - half - 1)).join(QString());
        if (textWidth(candidate) <= maxWidth)
            return candidate;
    }
    // Reached when six characters are still too wide or the text has fewer than six. This form is
    // not measured, so it can exceed maxWidth.
    return characters.mid(0, 4).join(QString()) + ellipsis;
}

StyledTitle TrayTitle::styledName(const QString &text, const Desktop &desktop, bool showColors)
{
    StyledTitle title;
    if (showColors) {
        if (const auto color = DesktopIcon::chosenFillOf(desktop))
            title.append(TitleRun{colourDot, dotFont(), color, 1});
    }
    title.append(plain(text));
    return title;
}

StyledTitle TrayTitle::indicatorGlyph(const Desktop &desktop, const Input &input)
{
    std::optional<QColor> color = input.showColors ? DesktopIcon::chosenFillOf(desktop) : std::nullopt;
    return StyledTitle{{TitleRun{desktop.isCurrent ? currentDot : otherDot, indicatorFont(desktop.isCurrent), color, 0}}};
}

StyledTitle TrayTitle::indicatorRow(const QList<Desktop> &desktops, bool leading, bool trailing, const Input &input)
{
    StyledTitle row;
    if (leading)
        row.append(plain(leftMarker));
    for (qsizetype i = 0; i < desktops.size(); ++i) {
        // The left marker needs this space after it; rightMarker brings its own in front.
        if (i > 0 || leading)
            row.append(plain(QStringLiteral(" ")));
        row.append(indicatorGlyph(desktops[i], input));
    }
    if (trailing)
        row.append(plain(rightMarker));
    return row;
}

StyledTitle TrayTitle::indicators(const QList<Desktop> &desktops, const Input &input)
{
    QList<Desktop> visible;
    for (const Desktop &desktop : desktops) {
        // A dimmed desktop stays if it is the current one, so the row still shows where the user
        // is.
        if (input.hideDimmed && desktop.isDimmed() && !desktop.isCurrent)
            continue;
        visible.append(desktop);
    }
    if (visible.isEmpty())
        return StyledTitle{{plain(QString())}};
    const StyledTitle full = indicatorRow(visible, false, false, input);
    if (full.width() <= input.maxWidth)
        return full;

    // Without a current desktop among the visible ones, the window starts from the first.
    qsizetype cur = 0;
    for (qsizetype i = 0; i < visible.size(); ++i) {
        if (visible[i].isCurrent) {
            cur = i;
            break;
        }
    }
    const qsizetype last = visible.size() - 1;
    qsizetype lo = cur, hi = cur, fitLo = cur, fitHi = cur;
    // Widens the window around cur one desktop at a time, left first on a tie, and keeps the last
    // range that fitted. With five desktops and cur = 2 the ranges are 2-2, 1-2, 1-3, 0-3. Markers
    // are part of each measured candidate. The starting range is not measured, so desktop cur is
    // shown however small maxWidth is.
    while (true) {
        fitLo = lo;
        fitHi = hi;
        if (lo == 0 && hi >= last)
            break;
        if (lo == 0)
            ++hi;
        else if (hi < last)
            (hi - cur >= cur - lo) ? --lo : ++hi;
        else
            --lo;
        const StyledTitle candidate = indicatorRow(visible.mid(lo, hi - lo + 1), lo > 0, hi < last, input);
        if (candidate.width() > input.maxWidth)
            break;
    }
    return indicatorRow(visible.mid(fitLo, fitHi - fitLo + 1), fitLo > 0, fitHi < last, input);
}

StyledTitle TrayTitle::make(const Input &input)
{
    const QList<DisplayDesktops> displays = orderedDisplays(input);
    switch (input.style) {
    case TrayStyle::iconOnly:
        return {};
    case TrayStyle::indicators: {
        StyledTitle title;
        for (qsizetype i = 0; i < displays.size(); ++i) {
            if (i > 0)
                title.append(plain(displaySeparator));
            // maxWidth limits each display's row by itself, not the joined title.
            title.append(indicators(displays[i].desktops, input));
        }
        return title;
    }
    case TrayStyle::currentName:
    case TrayStyle::nameLetters:
        break;
    }
    if (displays.isEmpty() || !displays.front().current())
        return fallbackTitle();
    const Desktop current = *displays.front().current();
    if (input.style == TrayStyle::currentName) {
        const QString name = truncateMiddle(current.displayName(), std::min(80.0, input.maxWidth));
        return styledName(name, current, input.showColors);
    }

    // A desktop numbered 3 whose record is named "mail" gives "3: MAI". Without a record, a
    // fullscreen space gives "FS"; with no letters the number stands alone.
    const QString number = current.userNumber ? QString::number(*current.userNumber) : noNumber;
    QString letters;
    if (current.record)
        letters = graphemes(current.record->name).mid(0, 3).join(QString()).toUpper();
    else if (current.space.kind == SpaceKind::fullscreen)
        letters = QStringLiteral("FS");
    if (letters.isEmpty())
        return styledName(number, current, input.showColors);
    StyledTitle title{{plain(number + QStringLiteral(": "))}};
    title.append(styledName(letters, current, input.showColors));
    return title;
}

} // namespace vorlune::app
