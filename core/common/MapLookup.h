#pragma once

#include <optional>

namespace vorlune {

// The value a QHash or QMap holds under `key`; absent when it holds none, where
// value() would give a default-made one that cannot be told from a stored one.
template <typename Map, typename Key>
std::optional<typename Map::mapped_type> valueFor(const Map &map, const Key &key)
{
    const auto found = map.constFind(key);
    if (found == map.cend())
        return std::nullopt;
    return *found;
}

} // namespace vorlune
