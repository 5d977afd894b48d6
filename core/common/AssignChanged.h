#pragma once

namespace vorlune {

// Stores `value` in `field`; true when that changed it, so that a setter acts only
// on a change.
template <typename T, typename U>
bool assignChanged(T &field, U &&value)
{
    if (field == value)
        return false;
    field = static_cast<U &&>(value);
    return true;
}

} // namespace vorlune
