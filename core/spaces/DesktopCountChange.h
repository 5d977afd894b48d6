#pragma once

#include <QHash>
#include <QList>
#include <optional>

namespace vorlune {

// Where the windows were at one moment: the desktop count, the current desktop
// and each window's desktop by position (windows on every desktop left out).
struct WindowPlaces {
    int count = 0;
    std::optional<int> current;
    QHash<quint32, int> windows;

    bool operator==(const WindowPlaces &) const = default;
};

// Which desktops the window manager took out or put in when its desktop count
// changed. The window manager says only how many desktops there are, and a count
// request (the usual way) takes out or puts in the last ones: desktops keep
// their places unless the windows say otherwise without doubt. When desktop k
// goes in the middle, the windows of every desktop after it move down by one and
// those of k land on the desktop that takes its place; when the last ones go,
// their windows land on the new last desktop. A change in the middle is taken
// only when the windows contradict the change at the end and it explains them
// better, less what it contradicts; a tie goes to the one that takes out the
// desktop shown (a window manager's "remove desktop" acts on it), then to the
// end, then to the one that takes out fewer windows' desktops, then to the later
// positions.
struct DesktopCountChange {
    // Positions (in `before`) of the desktops taken out, ascending; empty when the
    // count did not drop.
    static QList<int> removedPositions(const WindowPlaces &before, const WindowPlaces &after);
    // Positions (in `after`) of the desktops put in, ascending; empty when the
    // count did not grow.
    static QList<int> insertedPositions(const WindowPlaces &before, const WindowPlaces &after);

    // More combinations than this are not tried: the change is taken at the end.
    static constexpr qsizetype maximumCandidates = 20000;
};

} // namespace vorlune
