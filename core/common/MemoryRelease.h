#pragma once

#include <QtGlobal>

// Giving memory back to the system after large releases. The allocator keeps
// freed memory for the program's next allocations; after a flood of windows has
// come and gone, that is far more than the program will use again.
namespace vorlune::memory {

// Once this much was released since the last time, the free memory goes back.
inline constexpr qsizetype trimThreshold = 16 * 1024 * 1024;

// Counts `bytes` as released, and gives the free memory back once the count
// passes the threshold. Any thread.
void released(qsizetype bytes);

// Gives the free memory back now, whatever was counted. Any thread.
void trim();

// How many times memory was given back since the start.
int trimCount();

} // namespace vorlune::memory
