#pragma once

#include <QString>
#include <QStringList>

namespace vorlune {

// The keys the tour's instructions name, as this user has set them up.
struct TourKeys {
    // How the Board opens, in order; empty when it has no key.
    QStringList boardChord;
    // The Board opens by tapping one key twice: only the first name is said.
    bool boardChordIsDoubleTap = false;
    // The listening shortcut; empty when it has none.
    QStringList voice;
    // The modifier held while dragging a window to carry it.
    QString dragModifier;

    bool operator==(const TourKeys &) const = default;

    // Ctrl and Alt for the Board, Alt and Space for listening, Alt to carry.
    static const TourKeys &standard();

    // The key names of a shortcut's description ("Ctrl+Alt+Space"): the parts
    // between plus signs, trimmed, in order; a plus sign as the last key stays one.
    static QStringList keyNames(const QString &description);
};

} // namespace vorlune
