/*
 * Compares each count with the highest since the last large drop: after 250, 151 gives false and
 * 150 true.
 */
#include "core/spaces/WindowCountWatch.h"

#include <algorithm>

namespace vorlune {

bool WindowCountWatch::counted(qsizetype windows)
{
    windows = std::max<qsizetype>(windows, 0);
    if (m_height - windows < largeDrop) {
        m_height = std::max(m_height, windows);
        return false;
    }
    m_height = windows;
    return true;
}

} // namespace vorlune
