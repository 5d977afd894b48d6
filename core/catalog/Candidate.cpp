#include "core/catalog/Candidate.h"

#include "core/catalog/Desktop.h"

namespace vorlune {

Candidate Candidate::fromDesktop(const Desktop &desktop)
{
    Candidate candidate;
    candidate.desktopKey = desktop.key;
    candidate.display = desktop.display;
    candidate.indexOnDisplay = desktop.space.indexOnDisplay;
    candidate.userNumber = desktop.userNumber;
    candidate.phrases.append(desktop.displayName());
    if (desktop.record)
        candidate.phrases.append(desktop.record->aliases);
    if (desktop.space.kind == SpaceKind::fullscreen && desktop.space.fullscreenOwner) {
        const QString &owner = desktop.space.fullscreenOwner->name;
        if (!candidate.phrases.contains(owner))
            candidate.phrases.append(owner);
    }
    return candidate;
}

} // namespace vorlune
