#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace vorlune {

// A note's checklist is plain text: a line that begins with a ballot box and a space is an
// item, and the kind of box says whether it is done. The editing form works in UTF-16 code
// units, as a text editor's document does; the string form counts user-perceived
// characters (grapheme clusters).
class Checklist {
public:
    static inline const QString unchecked = QStringLiteral("\u2610 ");
    static inline const QString checked = QStringLiteral("\u2611 ");

    // A stretch of text in UTF-16 code units, or in characters where the string form says so.
    struct Range {
        qsizetype location = 0;
        qsizetype length = 0;
        bool operator==(const Range &) const = default;
    };

    // One replacement of a range of the text.
    struct Edit {
        Range range;
        QString replacement;
        bool operator==(const Edit &) const = default;
    };

    struct Toggled {
        QString text;
        // The changed line as it was in the given text, in characters.
        Range line;
        bool operator==(const Toggled &) const = default;
    };

    struct Progress {
        int checked = 0;
        int items = 0;
        bool operator==(const Progress &) const = default;
    };

    static bool isItem(QStringView line);
    static bool isChecked(QStringView line);
    // The line with the other box; any other line unchanged.
    static QString toggled(const QString &line);

    // Ticks or unticks the box of the line holding `index`; nothing when that line is no item.
    static std::optional<Edit> toggleItemEdit(const QString &text, qsizetype index);
    // Makes the line holding `index` an item, or an item a plain line again.
    static Edit lineItemEdit(const QString &text, qsizetype index);

    static std::optional<Toggled> toggleItem(const QString &text, qsizetype offset);
    static QString toggleLineIsItem(const QString &text, qsizetype offset);
    static Progress progress(const QString &text);

    // The line holding `position`, its terminator (LF, CR, CR LF, U+0085, U+2028, U+2029)
    // included.
    static Range lineRange(QStringView text, qsizetype position);
};

} // namespace vorlune
