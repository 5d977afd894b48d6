#pragma once

#include <QtGlobal>

namespace vorlune {

// Tells when the number of windows fell far below its height: what the program
// kept for each window that went (its icon, its class, its entries in the
// window tables) is freed, but the allocator holds on to the memory for the
// next allocations, which after a flood of windows never come. Told on every
// change of the window list, it costs nothing while the list stays.
class WindowCountWatch {
public:
    // So many windows fewer than the height make a large drop; fewer is the
    // coming and going of everyday use, after which nothing is given back. As a
    // flood goes, memory goes back at every such step, so no more than this many
    // windows' worth is kept once the last of it is gone.
    static constexpr qsizetype largeDrop = 100;

    // Counts the windows now; true when they fell by a large drop since the
    // height, which then starts again from this count.
    bool counted(qsizetype windows);

private:
    qsizetype m_height = 0;
};

} // namespace vorlune
