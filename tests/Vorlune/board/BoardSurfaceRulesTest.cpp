/*
 * Checks the Board's surface rules without building a Board: the text that names its shortcut, the
 * delayed close after focus is lost, and the order of surfaces by screen. The rules take their
 * surroundings as settings, callbacks or plain pointers, so simple local values can play those
 * parts.
 */
#include "Vorlune/state/AppSettings.h"
#include "Vorlune/board/BoardSurfaceRules.h"
#include "Vorlune/state/ShortcutNames.h"
#include "Vorlune/state/StoredShortcuts.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorlune;
using namespace vorlune::app;

TEST(BoardSurfaceRulesTest, TheShortcutTextNamesTheChordTheCombinationOrTheShortcut)
{
    QTemporaryDir dir;
    // A fresh file in a temporary folder holds no shortcut, which gives the general wording first.
    AppSettings settings(dir.filePath(QStringLiteral("preferences.json")));
    EXPECT_EQ(BoardSurfaceRules::shortcutDescription(settings), QStringLiteral("the Board shortcut"));

    StoredShortcuts::store(settings, ShortcutName::quickSwitcher, ShortcutName::defaultCombination(ShortcutName::quickSwitcher));
    EXPECT_EQ(BoardSurfaceRules::shortcutDescription(settings), QStringLiteral("Alt+1"));

    // Alt+1 is still stored from the step above, so the loop also proves that the chord takes
    // precedence over the combination while the tap is on.
    settings.setBoardModifierTap(true);
    const std::pair<BoardChord, QString> chords[] = {
        {BoardChord::controlOption, QStringLiteral("Ctrl+Alt")}, {BoardChord::optionShift, QStringLiteral("Alt+Shift")},
        {BoardChord::optionCommand, QStringLiteral("Alt+Super")}, {BoardChord::optionFunction, QStringLiteral("Alt+Fn")},
        {BoardChord::optionTwice, QStringLiteral("Alt Alt")}};
    for (const auto &[chord, text] : chords) {
        settings.setBoardChord(chord);
        EXPECT_EQ(BoardSurfaceRules::shortcutDescription(settings), text);
    }
}

TEST(BoardSurfaceRulesTest, FocusLossClosesOnTheNextTurnUnlessAnotherBoardPanelTookIt)
{
    // The rows are a plain loss of focus, focus gone to another Board panel, and a Board hidden
    // before the check runs. Only the first may close.
    const struct {
        bool visible;
        bool otherBoardKey;
        bool closes;
    } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
    for (const auto &c : cases) {
        QObject context;
        bool visible = true;
        bool closed = false;
        BoardSurfaceRules::closeAfterFocusLoss(
            &context, [&] { return visible; }, [&] { return c.otherBoardKey; }, [&] { closed = true; });
        visible = c.visible; // read when the check runs, not when it is asked for
        // Nothing may close inside the call itself. The check waits for processEvents(), by which
        // time it is known where the focus went.
        EXPECT_FALSE(closed);
        QCoreApplication::processEvents();
        EXPECT_EQ(closed, c.closes);
    }
}

TEST(BoardSurfaceRulesTest, TheSurfaceOnThePreferredScreenComesFirst)
{
    // Addresses of ints play both surface and screen, so the rule is tested on identity alone.
    // Preferring the third turns 1, 2, 3 into 3, 1, 2: the others keep their relative order.
    const int screens[] = {1, 2, 3};
    QList<const int *> surfaces{&screens[0], &screens[1], &screens[2]};
    const auto screenOf = [](const int *surface) { return surface; };
    BoardSurfaceRules::preferScreen(surfaces, &screens[2], screenOf);
    EXPECT_EQ(surfaces, (QList<const int *>{&screens[2], &screens[0], &screens[1]}));
    const int elsewhere = 4;
    // A screen that has no surface, and a null one, must leave the order alone.
    BoardSurfaceRules::preferScreen(surfaces, &elsewhere, screenOf);
    BoardSurfaceRules::preferScreen(surfaces, static_cast<const int *>(nullptr), screenOf);
    EXPECT_EQ(surfaces, (QList<const int *>{&screens[2], &screens[0], &screens[1]}));
}
