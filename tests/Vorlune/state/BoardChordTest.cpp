/*
 * Checks the two texts made for each listed chord: a spaced label for pickers and a compact form
 * for sentences.
 */
#include "Vorlune/state/BoardChord.h"

#include <gtest/gtest.h>

using namespace vorlune::app;

TEST(BoardChordTest, EachChordIsNamedFromItsKeysForPickersAndForSentences)
{
    // Pressing one key twice has its own wording: "Alt, twice" as a label, "Alt Alt" as keys, with
    // no plus sign.
    const struct {
        BoardChord chord;
        QString label;
        QString keys;
    } table[] = {
        {BoardChord::controlOption, "Ctrl + Alt", "Ctrl+Alt"},
        {BoardChord::optionShift, "Alt + Shift", "Alt+Shift"},
        {BoardChord::optionCommand, "Alt + Super", "Alt+Super"},
        {BoardChord::optionFunction, "Alt + Fn", "Alt+Fn"},
        {BoardChord::optionTwice, "Alt, twice", "Alt Alt"},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(boardChordRawValue(row.chord).toStdString());
        EXPECT_EQ(boardChordLabel(row.chord), row.label);
        EXPECT_EQ(boardChordKeys(row.chord), row.keys);
    }
}
