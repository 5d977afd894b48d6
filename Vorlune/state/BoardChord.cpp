#include "Vorlune/state/BoardChord.h"

namespace vorlune::app {

namespace {

struct ChordNames {
    BoardChord value;
    const char16_t *raw;
    const char16_t *label;
    const char16_t *keys;
};

// Every name of every chord, in the order pickers list them. On Linux keyboards
// the chord's Option is Alt and its Command is Super.
constexpr ChordNames chordNames[] = {
    {BoardChord::controlOption, u"controlOption", u"Ctrl + Alt", u"Ctrl+Alt"},
    {BoardChord::optionShift, u"optionShift", u"Alt + Shift", u"Alt+Shift"},
    {BoardChord::optionCommand, u"optionCommand", u"Alt + Super", u"Alt+Super"},
    {BoardChord::optionFunction, u"optionFunction", u"Alt + Fn", u"Alt+Fn"},
    {BoardChord::optionTwice, u"optionTwice", u"Alt, twice", u"Alt Alt"},
};

const ChordNames &namesOf(BoardChord value)
{
    for (const ChordNames &names : chordNames) {
        if (names.value == value)
            return names;
    }
    return chordNames[0];
}

} // namespace

QString boardChordRawValue(BoardChord value)
{
    return QString::fromUtf16(namesOf(value).raw);
}

QString boardChordLabel(BoardChord value)
{
    return QString::fromUtf16(namesOf(value).label);
}

QString boardChordKeys(BoardChord value)
{
    return QString::fromUtf16(namesOf(value).keys);
}

std::optional<BoardChord> boardChordFromRaw(const QString &raw)
{
    for (const ChordNames &names : chordNames) {
        if (QString::fromUtf16(names.raw) == raw)
            return names.value;
    }
    return std::nullopt;
}

QList<BoardChord> allBoardChords()
{
    QList<BoardChord> chords;
    for (const ChordNames &names : chordNames)
        chords.append(names.value);
    return chords;
}

} // namespace vorlune::app

namespace vorlune::app {

bool canFire(BoardChord value)
{
    return value != BoardChord::optionFunction;
}

QList<BoardChord> offeredBoardChords()
{
    QList<BoardChord> chords = allBoardChords();
    chords.removeIf([](BoardChord chord) { return !canFire(chord); });
    return chords;
}

} // namespace vorlune::app
