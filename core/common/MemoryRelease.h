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

// Blocks of at least this many bytes get a mapping of their own, which goes back
// to the system the moment they are freed.
inline constexpr int ownMappingBytes = 128 * 1024;

// The free memory at the end of a heap (a thread's too) the allocator keeps for
// the program's next allocations instead of giving it back.
inline constexpr int keptFreeBytes = 1024 * 1024;

// Keeps large blocks (window contents read from the server, pictures, images, a
// speech model's tables) out of the allocator's heaps, where freed memory stays
// with the process, and keeps the heaps' free ends small. By itself the allocator
// raises both bounds to the largest block freed so far (the contents of a
// screen-sized window are 8 MB), after which every picture is carved from heaps
// that one long-lived block can keep from shrinking, and the decoding threads'
// heaps keep what a model freed. Called once, first thing in main.
void mapLargeBlocksApart();

} // namespace vorlune::memory
