/*
 * Checks checklist items kept as plain text, where a line is an item if it starts with an empty or
 * ticked box and a space. The edit functions take a UTF-16 index and return a range with its
 * replacement, leaving the text itself alone. The string functions count characters as a reader
 * sees them and return new text. All of them first find the line around the position, so line
 * endings and positions at or past the end matter throughout.
 */
#include "core/tracking/Checklist.h"

#include <gtest/gtest.h>

using namespace vorlune;

namespace {

using Edit = Checklist::Edit;

// Works on a copy of the text. A range of length 0 inserts, and an empty replacement deletes.
QString apply(QString text, const Edit &edit)
{
    return text.replace(edit.range.location, edit.range.length, edit.replacement);
}

} // namespace

TEST(ChecklistTest, OnlyABoxFollowedByASpaceAtTheStartMakesAnItem)
{
    // Box without a space, an indented box, a box after a dash and a crossed box are all ordinary
    // text.
    for (const auto &[line, item, checked] : std::vector<std::tuple<QString, bool, bool>>{
             {QStringLiteral("\u2610 Buy milk"), true, false},
             {QStringLiteral("\u2611 Done"), true, true},
             {QStringLiteral("\u2610Buy"), false, false},
             {QStringLiteral("  \u2610 Buy"), false, false},
             {QStringLiteral("- \u2610 Buy"), false, false},
             {QStringLiteral("\u2612 Crossed"), false, false},
             {QString(), false, false},
         }) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_EQ(Checklist::isItem(line), item);
        EXPECT_EQ(Checklist::isChecked(line), checked);
    }
    EXPECT_EQ(Checklist::toggled(QStringLiteral("\u2610 a")), QStringLiteral("\u2611 a"));
    EXPECT_EQ(Checklist::toggled(QStringLiteral("\u2611 a")), QStringLiteral("\u2610 a"));
    // A line that is no item comes back unchanged.
    EXPECT_EQ(Checklist::toggled(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST(ChecklistTest, LineRangesIncludeEveryKindOfTerminator)
{
    // Ranges are start and length, with the terminator included. CR LF counts as one terminator,
    // so index 2, its line feed, still belongs to the first line, {0, 3}.
    const QString text = QStringLiteral("a\r\nb\rc\u2028d\u0085e\nf");
    EXPECT_EQ(Checklist::lineRange(text, 0), (Checklist::Range{0, 3}));
    EXPECT_EQ(Checklist::lineRange(text, 2), (Checklist::Range{0, 3}));
    EXPECT_EQ(Checklist::lineRange(text, 3), (Checklist::Range{3, 2}));
    EXPECT_EQ(Checklist::lineRange(text, 5), (Checklist::Range{5, 2}));
    EXPECT_EQ(Checklist::lineRange(text, 7), (Checklist::Range{7, 2}));
    EXPECT_EQ(Checklist::lineRange(text, 9), (Checklist::Range{9, 2}));
    // Index 12 is the end of the text and belongs to the last line, which starts at 11.
    EXPECT_EQ(Checklist::lineRange(text, 12), (Checklist::Range{11, 1}));
    // After a final line feed the end is an empty line of its own, so the length is 0.
    EXPECT_EQ(Checklist::lineRange(QStringLiteral("x\n"), 2), (Checklist::Range{2, 0}));
}

TEST(ChecklistTest, ToggleEditReplacesTheBoxOfTheLine)
{
    // Any position in the line will do: on the box, on the space or inside the words.
    for (const int index : {0, 1, 7}) {
        const auto edit = Checklist::toggleItemEdit(QStringLiteral("\u2610 Buy milk"), index);
        ASSERT_TRUE(edit);
        EXPECT_EQ(*edit, (Edit{{0, 1}, QStringLiteral("\u2611")}));
        EXPECT_EQ(apply(QStringLiteral("\u2610 Buy milk"), *edit), QStringLiteral("\u2611 Buy milk"));
    }
    EXPECT_EQ(Checklist::toggleItemEdit(QStringLiteral("Groceries\n\u2611 Eggs\n"), 10),
              (Edit{{10, 1}, QStringLiteral("\u2610")}));
    // A line that begins with a vertical tab or form feed: the box, not the first unit, changes.
    EXPECT_EQ(Checklist::toggleItemEdit(QStringLiteral("\v\u2610 x"), 0), (Edit{{1, 1}, QStringLiteral("\u2611")}));
    // Removing an item takes the box and its space, two units, and keeps the form feed before
    // them.
    EXPECT_EQ(Checklist::lineItemEdit(QStringLiteral("\f\u2611 x"), 0), (Edit{{1, 2}, QString()}));
    // A paragraph separator, as a rich-text document ends its blocks, ends a line too.
    EXPECT_EQ(Checklist::toggleItemEdit(QStringLiteral("Groceries\u2029\u2610 Eggs"), 12),
              (Edit{{10, 1}, QStringLiteral("\u2611")}));
}

TEST(ChecklistTest, ToggleEditIgnoresLinesThatAreNoItemsAndIndexesOutsideTheText)
{
    const QString text = QStringLiteral("\u2610Buy\n  \u2610 Buy\n\n\u2610 ok");
    // Index 0 is on a box without a space, 5 in the indented line and 12 on that line's line feed.
    // The text size is refused although the last line is an item, since toggling does not pull an
    // index back into the text.
    for (const int index : {0, 5, 12, -1, int(text.size())}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(Checklist::toggleItemEdit(text, index), std::nullopt);
    }
}

TEST(ChecklistTest, LineItemEditAddsOrRemovesTheBox)
{
    struct Case {
        QString text;
        int index;
        Edit edit;
        QString result;
    };
    // Unlike toggling, this accepts positions past the end and uses the last character's line: 99
    // in "a\nb" edits the line at 2, and 4 in "abc\n" edits "abc", not the empty line after it. An
    // indented box is not an item, so that line gets a second box at its start.
    for (const Case &c : std::vector<Case>{
             {QString(), 0, {{0, 0}, QStringLiteral("\u2610 ")}, QStringLiteral("\u2610 ")},
             {QStringLiteral("Milk"), 2, {{0, 0}, QStringLiteral("\u2610 ")}, QStringLiteral("\u2610 Milk")},
             {QStringLiteral("\u2611 Done"), 5, {{0, 2}, QString()}, QStringLiteral("Done")},
             {QStringLiteral("\u2610 Open"), 0, {{0, 2}, QString()}, QStringLiteral("Open")},
             {QStringLiteral("  \u2610 x"), 3, {{0, 0}, QStringLiteral("\u2610 ")}, QStringLiteral("\u2610   \u2610 x")},
             {QStringLiteral("abc\n"), 4, {{0, 0}, QStringLiteral("\u2610 ")}, QStringLiteral("\u2610 abc\n")},
             {QStringLiteral("a\nb"), 99, {{2, 0}, QStringLiteral("\u2610 ")}, QStringLiteral("a\n\u2610 b")},
         }) {
        SCOPED_TRACE(c.text.toStdString());
        const Edit edit = Checklist::lineItemEdit(c.text, c.index);
        EXPECT_EQ(edit, c.edit);
        // Applying the edit as well confirms that the range and replacement fit together.
        EXPECT_EQ(apply(c.text, edit), c.result);
    }
}

TEST(ChecklistTest, StringFormCountsUserPerceivedCharacters)
{
    // "👍🏽" is four UTF-16 units and "é" two code points, yet each is one character.
    const QString text = QStringLiteral("\U0001F44D\U0001F3FD e\u0301\n\u2610 b\r\n\u2611 c");
    // Characters: 👍🏽 ␠ é ⏎ ☐ ␠ b ⏎(CR LF) ☑ ␠ c
    const auto second = Checklist::toggleItem(text, 4);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->text, QStringLiteral("\U0001F44D\U0001F3FD e\u0301\n\u2611 b\r\n\u2611 c"));
    // The line starts at character 4, though its box is UTF-16 unit 8. Its four characters are the
    // box, the space, b and the CR LF, which counts as one.
    EXPECT_EQ(second->line, (Checklist::Range{4, 4}));
    const auto third = Checklist::toggleItem(text, 10);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->text, QStringLiteral("\U0001F44D\U0001F3FD e\u0301\n\u2610 b\r\n\u2610 c"));
    EXPECT_EQ(third->line, (Checklist::Range{8, 3}));
    // Character 2 lies in the first line, which is no item.
    EXPECT_EQ(Checklist::toggleItem(text, 2), std::nullopt);
    // The text has 11 characters, so 11 is already outside it.
    EXPECT_EQ(Checklist::toggleItem(text, 11), std::nullopt);
    EXPECT_EQ(Checklist::toggleItem(text, -1), std::nullopt);
    EXPECT_EQ(Checklist::toggleItem(QString(), 0), std::nullopt);
}

TEST(ChecklistTest, StringFormTurnsLinesIntoItemsAndBack)
{
    // Empty text becomes a new item whatever the offset.
    EXPECT_EQ(Checklist::toggleLineIsItem(QString(), 3), QStringLiteral("\u2610 "));
    EXPECT_EQ(Checklist::toggleLineIsItem(QStringLiteral("a\nb"), 2), QStringLiteral("a\n\u2610 b"));
    EXPECT_EQ(Checklist::toggleLineIsItem(QStringLiteral("a\n\u2610 b"), 2), QStringLiteral("a\nb"));
    // The offset is past the end, so the line of the last character, "a", becomes the item.
    EXPECT_EQ(Checklist::toggleLineIsItem(QStringLiteral("a\n"), 5), QStringLiteral("\u2610 a\n"));
    // The flag is one character of two code points (four UTF-16 units): offset 1 is its
    // line's line feed, offset 2 the next line.
    EXPECT_EQ(Checklist::toggleLineIsItem(QStringLiteral("\U0001F1EB\U0001F1F7\nx"), 1),
              QStringLiteral("\u2610 \U0001F1EB\U0001F1F7\nx"));
    EXPECT_EQ(Checklist::toggleLineIsItem(QStringLiteral("\U0001F1EB\U0001F1F7\nx"), 2),
              QStringLiteral("\U0001F1EB\U0001F1F7\n\u2610 x"));
}

TEST(ChecklistTest, ProgressCountsItemsAndTicks)
{
    EXPECT_EQ(Checklist::progress(QStringLiteral("\u2610 a\n\u2611 b\nc")), (Checklist::Progress{1, 2}));
    // The result is ticked first, then total. The paragraph separator ends the second line, and
    // the third has a space before its box, so it is not counted: 2 of 2.
    EXPECT_EQ(Checklist::progress(QStringLiteral("\u2611 a\r\n\u2611 b\u2029 \u2610 c")), (Checklist::Progress{2, 2}));
    EXPECT_EQ(Checklist::progress(QString()), (Checklist::Progress{0, 0}));
}
