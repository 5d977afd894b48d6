/*
 * Finds the line around a position in a note, adds, removes or flips its ballot box, and counts
 * ticked items. One form takes a UTF-16 index and answers with a small edit for the caller to
 * apply; the other takes a character offset, converts it through a table of boundaries and answers
 * with a whole new text. Both find the line with the same search and look for the box once the
 * line break is set aside. No state is kept between calls, so positions hold only for the text
 * they were computed from.
 */
#include "core/tracking/Checklist.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <vector>

namespace vorlune {

namespace {

bool isLineTerminator(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

// Wider than the test above: U+000B and U+000C count here too. They do not end a line in
// lineRange, but they are trimmed from a line's ends and they separate segments in progress.
bool isNewline(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x000A && u <= 0x000D) || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

// Where a line's text begins and how long it is once line breaks are trimmed from both ends.
Checklist::Range trimmed(QStringView text, Checklist::Range line)
{
    qsizetype start = line.location, end = line.location + line.length;
    while (start < end && isNewline(text[start]))
        ++start;
    while (end > start && isNewline(text[end - 1]))
        --end;
    return {start, end - start};
}

// Code-unit positions of the character boundaries, from 0 to the text's length.
std::vector<qsizetype> characterBoundaries(const QString &text)
{
    // The table has one entry more than there are characters: "e", a combining accent and "x" give
    // 0, 2, 3 for two characters.
    std::vector<qsizetype> boundaries{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() != -1)
        boundaries.push_back(finder.position());
    // The callers take the character count from the number of entries and look up line ends here,
    // so the text's length has to be the last entry.
    if (boundaries.back() != text.size())
        boundaries.push_back(text.size());
    return boundaries;
}

qsizetype characterIndex(const std::vector<qsizetype> &boundaries, qsizetype position)
{
    // A position inside a character gives the index of the next boundary: with 0, 2, 3, both 1 and
    // 2 give 1.
    return std::lower_bound(boundaries.begin(), boundaries.end(), position) - boundaries.begin();
}

// The line holding character `offset` split into its text and its terminator.
struct Line {
    Checklist::Range range;
    QString text;
    QString terminator;
};

Line lineAt(const QString &text, qsizetype position)
{
    Line line;
    line.range = Checklist::lineRange(text, position);
    line.text = text.mid(line.range.location, line.range.length);
    qsizetype end = line.text.size();
    // One terminator at most is split off, and CR LF counts as one: "ab", CR, LF becomes the text
    // "ab" and a terminator of two units.
    if (end > 0 && isLineTerminator(line.text[end - 1])) {
        --end;
        if (line.text[end] == u'\n' && end > 0 && line.text[end - 1] == u'\r')
            --end;
    }
    line.terminator = line.text.mid(end);
    line.text.truncate(end);
    return line;
}

} // namespace

bool Checklist::isItem(QStringView line)
{
    return line.startsWith(unchecked) || line.startsWith(checked);
}

bool Checklist::isChecked(QStringView line)
{
    return line.startsWith(checked);
}

QString Checklist::toggled(const QString &line)
{
    if (line.startsWith(unchecked))
        return checked + line.mid(unchecked.size());
    if (line.startsWith(checked))
        return unchecked + line.mid(checked.size());
    return line;
}

Checklist::Range Checklist::lineRange(QStringView text, qsizetype position)
{
    const qsizetype size = text.size();
    // The text's length is a valid position: after a final line break it gives an empty range at
    // the end.
    qsizetype at = std::clamp<qsizetype>(position, 0, size);
    // The line feed of a CR LF belongs to the line its carriage return ends.
    if (at > 0 && at < size && text[at] == u'\n' && text[at - 1] == u'\r')
        --at;
    qsizetype start = at;
    while (start > 0 && !isLineTerminator(text[start - 1]))
        --start;
    qsizetype end = at;
    while (end < size && !isLineTerminator(text[end]))
        ++end;
    // The terminator is added to the line it ends. For "ab", CR, LF, "cd" and position 3, the step
    // back gives 2, the searches give 0 and 2, and adding 2 makes the range start at 0 with length
    // 4.
    if (end < size)
        end += (text[end] == u'\r' && end + 1 < size && text[end + 1] == u'\n') ? 2 : 1;
    return {start, end - start};
}

std::optional<Checklist::Edit> Checklist::toggleItemEdit(const QString &text, qsizetype index)
{
    // Unlike in lineRange, an index equal to the length is refused, because no code unit stands
    // there.
    if (index < 0 || index >= text.size())
        return std::nullopt;
    const Range line = trimmed(text, lineRange(text, index));
    const QStringView content = QStringView(text).mid(line.location, line.length);
    if (!isItem(content))
        return std::nullopt;
    // The box alone changes; the box is where the trimmed text begins.
    return Edit{{line.location, 1}, isChecked(content) ? QStringLiteral("\u2610") : QStringLiteral("\u2611")};
}

Checklist::Edit Checklist::lineItemEdit(const QString &text, qsizetype index)
{
    // Answered first because the clamp below needs an upper bound of at least 0.
    if (text.isEmpty())
        return Edit{{0, 0}, unchecked};
    const qsizetype at = std::clamp<qsizetype>(index, 0, text.size() - 1);
    const Range line = trimmed(text, lineRange(text, at));
    // Both boxes with their space are 2 units long, so the unchecked length also removes a ticked
    // one.
    if (isItem(QStringView(text).mid(line.location, line.length)))
        return Edit{{line.location, unchecked.size()}, QString()};
    return Edit{{line.location, 0}, unchecked};
}

std::optional<Checklist::Toggled> Checklist::toggleItem(const QString &text, qsizetype offset)
{
    const std::vector<qsizetype> boundaries = characterBoundaries(text);
    const qsizetype characters = qsizetype(boundaries.size()) - 1;
    if (text.isEmpty() || offset < 0 || offset >= characters)
        return std::nullopt;
    const Line line = lineAt(text, boundaries[size_t(offset)]);
    if (!isItem(line.text))
        return std::nullopt;
    QString changed = text;
    // The replaced range includes the terminator, so it is put back as it was; without it this
    // line would run into the next.
    changed.replace(line.range.location, line.range.length, toggled(line.text) + line.terminator);
    // Measured with the boundaries of the given text. A line of box, space, "b", CR, LF has 5
    // units but 4 characters, as CR LF is one grapheme cluster, so its length is reported as 4.
    const qsizetype first = characterIndex(boundaries, line.range.location);
    const qsizetype last = characterIndex(boundaries, line.range.location + line.range.length);
    return Toggled{changed, {first, last - first}};
}

QString Checklist::toggleLineIsItem(const QString &text, qsizetype offset)
{
    if (text.isEmpty())
        return unchecked;
    const std::vector<qsizetype> boundaries = characterBoundaries(text);
    const qsizetype characters = qsizetype(boundaries.size()) - 1;
    const qsizetype at = std::clamp<qsizetype>(offset, 0, characters - 1);
    const Line line = lineAt(text, boundaries[size_t(at)]);
    const QString replaced = isItem(line.text) ? line.text.mid(unchecked.size()) : unchecked + line.text;
    QString changed = text;
    changed.replace(line.range.location, line.range.length, replaced + line.terminator);
    return changed;
}

Checklist::Progress Checklist::progress(const QString &text)
{
    Progress progress;
    qsizetype start = 0;
    // Runs one past the last unit so that a final line without a break is counted too. CR LF
    // produces an empty segment between its two units, which is no item and changes nothing.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isNewline(text[i]))
            continue;
        const QStringView segment = QStringView(text).mid(start, i - start);
        if (isItem(segment)) {
            ++progress.items;
            if (isChecked(segment))
                ++progress.checked;
        }
        start = i + 1;
    }
    return progress;
}

} // namespace vorlune
