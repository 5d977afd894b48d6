/*
 * Checks the instructions shown for the tour steps, which are lists of text and key fragments so
 * that keys can be displayed differently from words. The wording depends on the TourKeys passed
 * in: the chord that opens the board, the listening shortcut and the drag modifier. plainText()
 * joins the same fragments into one sentence.
 */
#include "core/tour/TourCopy.h"

#include <gtest/gtest.h>

using namespace vorlune;

namespace {

using F = TourFragment;

// Changes a copy of the standard keys, which are shared, and leaves the listening and drag keys as
// they were.
TourKeys board(QStringList chord, bool doubleTap = false)
{
    TourKeys keys = TourKeys::standard();
    keys.boardChord = std::move(chord);
    keys.boardChordIsDoubleTap = doubleTap;
    return keys;
}

} // namespace

TEST(TourCopyTest, StandardKeysNameTheBoardChordTheListeningKeysAndTheDragModifier)
{
    const TourKeys &keys = TourKeys::standard();
    EXPECT_EQ(TourCopy::fragments(TourStep::openBoard, keys),
              (QList<F>{F::text("Tap"), F::key("Ctrl"), F::text("and"), F::key("Alt"), F::text("together.")}));
    EXPECT_EQ(TourCopy::fragments(TourStep::sayIt, keys),
              (QList<F>{F::text("Hold"), F::key("Alt"), F::text("and"), F::key("Space"),
                        F::text("and say the name you just gave.")}));
    const auto move = TourCopy::fragments(TourStep::moveWindow, keys);
    // Stops here on a wrong size, because the lines below index into the list.
    ASSERT_EQ(move.size(), 3);
    EXPECT_EQ(move[0], F::text("Hold"));
    EXPECT_EQ(move[1], F::key("Alt"));
    EXPECT_EQ(move[2], F::text("while dragging any window by its title bar, and drop it on a tile."));
    // Fragments are joined by single spaces, so punctuation has to sit inside a text fragment, as
    // in "together.".
    EXPECT_EQ(TourCopy::plainText(TourStep::openBoard, keys), "Tap Ctrl and Alt together.");
}

TEST(TourCopyTest, TheBoardInstructionFollowsHowTheBoardOpens)
{
    // An empty chord leads to the tray icon, even when marked as a double tap. A double tap names
    // its key once, whether the chord lists it once or twice. Otherwise one key is pressed, and
    // two or more are tapped together with "and" between each pair.
    const QList<std::pair<TourKeys, QList<F>>> table{
        {board({}, true), {F::text("Click the Vorlune icon in the tray and choose Show the Board.")}},
        {board({"Alt"}, true), {F::text("Tap"), F::key("Alt"), F::text("twice.")}},
        {board({"Alt", "Alt"}, true), {F::text("Tap"), F::key("Alt"), F::text("twice.")}},
        {board({"Alt"}), {F::text("Press"), F::key("Alt"), F::text("to open it.")}},
        {board({"F3"}), {F::text("Press"), F::key("F3"), F::text("to open it.")}},
        {board({"Alt", "1"}), {F::text("Tap"), F::key("Alt"), F::text("and"), F::key("1"), F::text("together.")}},
        {board({"Ctrl", "Alt", "Shift"}),
         {F::text("Tap"), F::key("Ctrl"), F::text("and"), F::key("Alt"), F::text("and"), F::key("Shift"),
          F::text("together.")}},
    };
    for (const auto &[keys, fragments] : table) {
        SCOPED_TRACE(keys.boardChord.join(u' ').toStdString());
        EXPECT_EQ(TourCopy::fragments(TourStep::openBoard, keys), fragments);
    }
}

TEST(TourCopyTest, WithoutAListeningShortcutTheStepSaysWhereToSetOne)
{
    TourKeys keys = TourKeys::standard();
    // An empty list means no shortcut is set, so the text points to Settings and has no key
    // fragment.
    keys.voice.clear();
    EXPECT_EQ(TourCopy::fragments(TourStep::sayIt, keys),
              QList<F>{F::text("Set a shortcut for listening in Settings, Voice, then hold it and say the name "
                               "you just gave.")});
}

TEST(TourCopyTest, FixedStepsNameReturnAsAKey)
{
    const TourKeys &keys = TourKeys::standard();
    EXPECT_EQ(TourCopy::plainText(TourStep::switchFromBoard, keys),
              "Type two letters of a desktop, or hover a tile, then press Return or click.");
    // Return must be a key fragment of its own, in second place, and not a word within the text.
    EXPECT_EQ(TourCopy::fragments(TourStep::nameDesktop, keys)[1], F::key("Return"));
    EXPECT_EQ(TourCopy::fragments(TourStep::done, keys), QList<F>{F::text("Names, then say where to go.")});
}
