#pragma once

#include <QString>

namespace vorlune {

// One piece of a tour instruction: running text, or the name of a key the user
// presses, which the card draws as a key cap.
struct TourFragment {
    enum class Kind { text, key };

    Kind kind = Kind::text;
    QString string;

    static TourFragment text(QString string) { return {Kind::text, std::move(string)}; }
    static TourFragment key(QString name) { return {Kind::key, std::move(name)}; }

    bool operator==(const TourFragment &) const = default;
};

} // namespace vorlune
