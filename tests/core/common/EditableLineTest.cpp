/*
 * Runs a table of editing scenarios against EditableLine, covering typing, moving, erasing, undo
 * and redo. Each row pairs a starting line with a callback that performs the edits, then gives the
 * text, cursor and anchor expected afterwards. One loop plays all the rows, each on its own copy,
 * so no edit carries over into another row. Cursor and anchor are checked along with the text
 * because a selection is the span between them.
 */
#include "core/common/EditableLine.h"

#include <functional>
#include <gtest/gtest.h>

using namespace vorlune;

namespace {

using Direction = EditableLine::Direction;
using Step = EditableLine::Step;

// Rows fill these fields by position, so their order must match the table. With nothing selected,
// cursor and anchor are equal; shift+home in a nine-character text leaves them at 0 and 9.
struct Case {
    const char *what;
    EditableLine start;
    std::function<void(EditableLine &)> edit;
    // Compared exactly: an emoji takes two UTF-16 units in a QString, so a backspace that dropped
    // just one would leave half a character and fail.
    QString text;
    qsizetype cursor;
    qsizetype anchor;
};

} // namespace

TEST(EditableLineTest, EditsAsATextFieldDoes)
{
    // Nine characters, with the second word starting at 5; the expected positions below rest on
    // both numbers.
    const QString twoWords = QStringLiteral("Deep work");
    const Case cases[] = {
        {"typing replaces a name that starts selected", EditableLine::allSelected(QStringLiteral("Alpha")),
         [](EditableLine &line) { line.insert(QStringLiteral("Beta")); }, QStringLiteral("Beta"), 4, 4},
        {"select all, then typing replaces", EditableLine(QStringLiteral("Alpha")),
         [](EditableLine &line) {
             // A line built from plain text starts with its cursor at the end and nothing
             // selected, so without this step the typing would be appended.
             line.selectAll();
             line.insert(QStringLiteral("Beta"));
         },
         QStringLiteral("Beta"), 4, 4},
        {"shift+home selects back to the start", EditableLine(twoWords),
         [](EditableLine &line) { line.move(Direction::backward, Step::line, true); }, twoWords, 0, 9},
        {"home, then typing goes first", EditableLine(QStringLiteral("work")),
         [](EditableLine &line) {
             line.move(Direction::backward, Step::line);
             line.insert(QStringLiteral("Deep "));
         },
         twoWords, 5, 5},
        {"left ends a selection at its start", EditableLine::allSelected(twoWords),
         [](EditableLine &line) { line.move(Direction::backward, Step::character); }, twoWords, 0, 0},
        {"right ends a selection at its end", EditableLine::allSelected(twoWords),
         [](EditableLine &line) { line.move(Direction::forward, Step::character); }, twoWords, 9, 9},
        {"shift+left takes one character", EditableLine(twoWords),
         [](EditableLine &line) { line.move(Direction::backward, Step::character, true); }, twoWords, 8, 9},
        {"ctrl+left goes to the word's start", EditableLine(twoWords),
         [](EditableLine &line) { line.move(Direction::backward, Step::word); }, twoWords, 5, 5},
        {"ctrl+right goes to the next word's start", EditableLine(twoWords),
         [](EditableLine &line) {
             // Starting from the end, the cursor first goes to 0, then forward past "Deep" and the
             // space to 5.
             line.move(Direction::backward, Step::line);
             line.move(Direction::forward, Step::word);
         },
         twoWords, 5, 5},
        {"backspace takes an emoji whole", EditableLine(QStringLiteral("Mail 📬")),
         [](EditableLine &line) { line.erase(Direction::backward, Step::character); }, QStringLiteral("Mail "), 5, 5},
        {"delete takes the character after the cursor", EditableLine(twoWords),
         [](EditableLine &line) {
             line.move(Direction::backward, Step::line);
             line.erase(Direction::forward, Step::character);
         },
         QStringLiteral("eep work"), 0, 0},
        {"ctrl+backspace takes the word before", EditableLine(twoWords),
         [](EditableLine &line) { line.erase(Direction::backward, Step::word); }, QStringLiteral("Deep "), 5, 5},
        {"backspace takes a selection", EditableLine(twoWords),
         [](EditableLine &line) {
             // Selects "work" (cursor 5, anchor 9). The erase then takes these four characters,
             // although its step is a single character.
             line.move(Direction::backward, Step::word, true);
             line.erase(Direction::backward, Step::character);
         },
         QStringLiteral("Deep "), 5, 5},
        {"undo brings back the name typing replaced", EditableLine::allSelected(QStringLiteral("Alpha")),
         [](EditableLine &line) {
             // Two insertions but one undo: consecutive typing is undone together, and the
             // replaced selection returns too, with cursor 5 and anchor 0.
             for (const QString &character : {QStringLiteral("B"), QStringLiteral("e")})
                 line.insert(character);
             line.undo();
         },
         QStringLiteral("Alpha"), 5, 0},
        {"redo puts the typing back", EditableLine::allSelected(QStringLiteral("Alpha")),
         [](EditableLine &line) {
             line.insert(QStringLiteral("B"));
             line.undo();
             line.redo();
         },
         QStringLiteral("B"), 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The table is const, and the edit changes the line it is given.
        EditableLine line = c.start;
        c.edit(line);
        EXPECT_EQ(line.text(), c.text);
        EXPECT_EQ(line.cursor(), c.cursor);
        EXPECT_EQ(line.anchor(), c.anchor);
    }
}
