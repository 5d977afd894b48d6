#pragma once

#include "core/spaces/EwmhSupport.h"
#include "core/spaces/Space.h"

#include <QSet>
#include <unordered_map>

namespace vorlune {

// Finds the application of each full-screen desktop: the one owning the frontmost
// ordinary window the window manager reports on it.
namespace FullscreenOwnerResolver {

std::unordered_map<quint64, RunningApp> ownersOfSpaces(EwmhSupport &api, const QSet<quint64> &wanted);

} // namespace FullscreenOwnerResolver

} // namespace vorlune
