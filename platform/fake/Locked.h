#pragma once

#include <mutex>
#include <utility>

namespace vorlune::fake {

// A copy of a member that other threads may change, taken under its mutex.
template <class Mutex, class T>
T lockedCopy(Mutex &mutex, const T &member)
{
    std::lock_guard lock(mutex);
    return member;
}

// Replaces a member that other threads may read, under its mutex.
template <class Mutex, class T, class U>
void lockedAssign(Mutex &mutex, T &member, U &&value)
{
    std::lock_guard lock(mutex);
    member = std::forward<U>(value);
}

} // namespace vorlune::fake
