/*
 * Builds each step's instruction as a list of text and key fragments, so that key names can be
 * drawn apart from the words around them. Sentences that contain the user's keys are assembled on
 * each call; fixed ones are static lists, built on first use and cheap to return because QList
 * shares its data. The plain form is made from the same fragments, so the two wordings cannot
 * drift apart.
 */
#include "core/tour/TourCopy.h"

#include "core/common/KeyNames.h"

namespace vorlune::TourCopy {

namespace {

using Fragments = QList<TourFragment>;

TourFragment text(const char *string)
{
    return TourFragment::text(QString::fromUtf8(string));
}

// Each name as a key, with "and" between neighbours.
void appendJoinedByAnd(Fragments &fragments, const QStringList &names)
{
    for (qsizetype i = 0; i < names.size(); ++i) {
        // The word goes before each name but the first: Ctrl, Alt gives key, "and", key, and a
        // single name gets no "and".
        if (i > 0)
            fragments << text("and");
        fragments << TourFragment::key(names[i]);
    }
}

Fragments openBoard(const TourKeys &keys)
{
    // Tested first because the branches below take the first name, which needs a list that is not
    // empty.
    if (keys.boardChord.isEmpty()) {
        static const Fragments fromTray{text("Click the Vorlune icon in the tray and choose Show the Board.")};
        return fromTray;
    }
    if (keys.boardChordIsDoubleTap)
        return {text("Tap"), TourFragment::key(keys.boardChord.first()), text("twice.")};
    // A lone key pressed once gets its own sentence, since "together" needs at least two.
    if (keys.boardChord.size() == 1)
        return {text("Press"), TourFragment::key(keys.boardChord.first()), text("to open it.")};
    // Ctrl and Alt come out as "Tap Ctrl and Alt together."
    Fragments fragments{text("Tap")};
    appendJoinedByAnd(fragments, keys.boardChord);
    fragments << text("together.");
    return fragments;
}

Fragments sayIt(const TourKeys &keys)
{
    if (keys.voice.isEmpty()) {
        static const Fragments noShortcut{
            text("Set a shortcut for listening in Settings, Voice, then hold it and say the name you just gave.")};
        return noShortcut;
    }
    // Listening starts on the press and ends by itself; holding the keys does no harm.
    Fragments fragments{text("Hold")};
    appendJoinedByAnd(fragments, keys.voice);
    fragments << text("and say the name you just gave.");
    return fragments;
}

} // namespace

QList<TourFragment> fragments(TourStep step, const TourKeys &keys)
{
    switch (step) {
    case TourStep::openBoard:
        return openBoard(keys);
    case TourStep::switchFromBoard: {
        static const Fragments fixed{text("Type two letters of a desktop, or hover a tile, then press"),
                                     TourFragment::key(KeyNames::returnKey), text("or click.")};
        return fixed;
    }
    case TourStep::nameDesktop: {
        static const Fragments fixed{
            text("Open the Board, click the pencil beside a tile's name, type a name, then press"),
            TourFragment::key(KeyNames::returnKey), text("to save it.")};
        return fixed;
    }
    case TourStep::sayIt:
        return sayIt(keys);
    case TourStep::moveWindow:
        return {text("Hold"), TourFragment::key(keys.dragModifier),
                text("while dragging any window by its title bar, and drop it on a tile.")};
    case TourStep::done: {
        static const Fragments fixed{text("Names, then say where to go.")};
        return fixed;
    }
    }
    return {};
}

QString plainText(TourStep step, const TourKeys &keys)
{
    QStringList strings;
    for (const TourFragment &fragment : fragments(step, keys))
        strings << fragment.string;
    // The joining space is the only one between fragments, so they carry none at their ends, and
    // punctuation stays inside a text fragment; a "." of its own would come out with a space
    // before it.
    return strings.join(u' ');
}

} // namespace vorlune::TourCopy
