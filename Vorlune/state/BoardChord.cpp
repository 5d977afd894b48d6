#include "Vorlune/state/BoardChord.h"

namespace vorlune::app {

QString boardChordRawValue(BoardChord value)
{
    switch (value) {
    case BoardChord::controlOption:
        return QStringLiteral("controlOption");
    case BoardChord::optionShift:
        return QStringLiteral("optionShift");
    case BoardChord::optionCommand:
        return QStringLiteral("optionCommand");
    case BoardChord::optionFunction:
        return QStringLiteral("optionFunction");
    case BoardChord::optionTwice:
        return QStringLiteral("optionTwice");
    }
    return {};
}

std::optional<BoardChord> boardChordFromRaw(const QString &raw)
{
    for (const BoardChord value : allBoardChords()) {
        if (boardChordRawValue(value) == raw)
            return value;
    }
    return std::nullopt;
}

QList<BoardChord> allBoardChords()
{
    return {BoardChord::controlOption, BoardChord::optionShift, BoardChord::optionCommand, BoardChord::optionFunction, BoardChord::optionTwice};
}

} // namespace vorlune::app
