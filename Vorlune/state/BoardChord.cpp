/*
 * Every answer about a chord comes from the one table below, so its stored text, modifiers and tap
 * kind cannot drift apart. Lookups by case go through chordEntry(), lookups by text scan the
 * table, and lists keep its row order. A new enum case needs a row here too, or it is treated as
 * the first row.
 */
#include "Vorlune/state/BoardChord.h"

#include "core/common/KeyNames.h"
#include "core/common/ModifierFlags.h"

namespace vorlune::app {

namespace {

struct ChordKeys {
    BoardChord value;
    const char16_t *raw;
    quint32 modifiers;
    bool doubleTap;
};

// Every chord with its keys, in the order pickers list them. On Linux keyboards
// the chord's Option is Alt and its Command is Super.
constexpr ChordKeys chordKeys[] = {
    {BoardChord::controlOption, u"controlOption", modifier::control | modifier::option, false},
    {BoardChord::optionShift, u"optionShift", modifier::option | modifier::shift, false},
    {BoardChord::optionCommand, u"optionCommand", modifier::option | modifier::command, false},
    {BoardChord::optionFunction, u"optionFunction", modifier::option | modifier::function, false},
    {BoardChord::optionTwice, u"optionTwice", modifier::option, true},
};

const ChordKeys &chordEntry(BoardChord value)
{
    for (const ChordKeys &keys : chordKeys) {
        if (keys.value == value)
            return keys;
    }
    // Reached by a value without a row, which then gets controlOption's text, modifiers and label.
    return chordKeys[0];
}

} // namespace

QString boardChordRawValue(BoardChord value)
{
    return QString::fromUtf16(chordEntry(value).raw);
}

quint32 boardChordModifiers(BoardChord value)
{
    return chordEntry(value).modifiers;
}

bool boardChordIsDoubleTap(BoardChord value)
{
    return chordEntry(value).doubleTap;
}

QString boardChordLabel(BoardChord value)
{
    const QStringList names = KeyNames::ofModifiers(boardChordModifiers(value));
    // optionTwice has a single modifier, so it reads "Alt, twice"; joining would give a bare
    // "Alt". value(0) yields empty text instead of failing if the list is empty.
    if (boardChordIsDoubleTap(value))
        return names.value(0) + QStringLiteral(", twice");
    return names.join(QStringLiteral(" + "));
}

QString boardChordKeys(BoardChord value)
{
    const QStringList names = KeyNames::ofModifiers(boardChordModifiers(value));
    if (boardChordIsDoubleTap(value))
        return names.value(0) + QStringLiteral(" ") + names.value(0);
    return names.join(u'+');
}

std::optional<BoardChord> boardChordFromRaw(const QString &raw)
{
    for (const ChordKeys &keys : chordKeys) {
        if (QString::fromUtf16(keys.raw) == raw)
            return keys.value;
    }
    return std::nullopt;
}

QList<BoardChord> allBoardChords()
{
    QList<BoardChord> chords;
    for (const ChordKeys &keys : chordKeys)
        chords.append(keys.value);
    return chords;
}

bool canFire(BoardChord value)
{
    // Any chord whose mask contains the function bit is ruled out, whatever else it holds:
    // optionFunction fails, optionCommand passes.
    return (boardChordModifiers(value) & modifier::function) == 0;
}

QList<BoardChord> offeredBoardChords()
{
    QList<BoardChord> chords = allBoardChords();
    // Removal keeps the order of the rest, so optionTwice directly follows optionCommand.
    chords.removeIf([](BoardChord chord) { return !canFire(chord); });
    return chords;
}

} // namespace vorlune::app
