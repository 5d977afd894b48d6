#pragma once

#include "core/common/ModifierFlags.h"

#include <QHashFunctions>
#include <QString>

namespace vorlune {

// A global key combination: an X keysym and modifier flags.
struct KeyCombination {
    quint32 keysym = 0;
    quint32 modifiers = 0;

    bool operator==(const KeyCombination &) const = default;
};

inline size_t qHash(const KeyCombination &combination, size_t seed = 0)
{
    return qHashMulti(seed, combination.keysym, combination.modifiers);
}

} // namespace vorlune
