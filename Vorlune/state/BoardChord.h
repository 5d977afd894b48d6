#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace vorlune::app {

// Stored by its raw value, which is the case name; the modifier chord whose tap opens the Board.
enum class BoardChord { controlOption, optionShift, optionCommand, optionFunction, optionTwice };

QString boardChordRawValue(BoardChord value);
// The modifiers the chord holds (core/common/ModifierFlags.h); a double tap holds one.
quint32 boardChordModifiers(BoardChord value);
// Whether the chord is one modifier tapped twice rather than modifiers held together.
bool boardChordIsDoubleTap(BoardChord value);
// Only an exact, case-sensitive raw value gives a case.
std::optional<BoardChord> boardChordFromRaw(const QString &raw);
QList<BoardChord> allBoardChords();
// The chords whose tap can reach Vorlune here, in picker order: every picker
// offers these. Fn never reaches X11 programs, so no chord with it is among them.
QList<BoardChord> offeredBoardChords();
bool canFire(BoardChord value);
// "Ctrl + Alt": the chord's name, as pickers list it.
QString boardChordLabel(BoardChord value);
// "Ctrl+Alt": the chord's keys, as sentences and toggle titles name them.
QString boardChordKeys(BoardChord value);

} // namespace vorlune::app
