#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace vorlune {

// How a window manager names the desktops it has no other name for: by their
// place, counted from 1, in a text of its own ("desktop 3", "Workspace 3", " 3 ").
// Such a name belongs to the place, not to the desktop: when the desktop moves,
// the window manager would show the number of its new place.
struct DesktopNumbering {
    QString prefix;
    QString suffix;

    // The numbering `name` follows when it reads as the number of `place`
    // (counted from 0) with no other digit around it.
    static std::optional<DesktopNumbering> of(const QString &name, int place);
    // The numbering that the most of `names` follow, each at its place, when two or
    // more do (or the only name does); one name alone may be a name anyone typed.
    static std::optional<DesktopNumbering> among(const QStringList &names);

    // The name of the desktop at `place` (counted from 0).
    QString nameAt(int place) const;
    // Whether `name` is this numbering's name of `place`.
    bool numbers(const QString &name, int place) const { return name == nameAt(place); }

    bool operator==(const DesktopNumbering &) const = default;
};

} // namespace vorlune
