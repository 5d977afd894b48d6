#include "core/catalog/Candidate.h"

#include "core/catalog/Desktop.h"
#include "core/catalog/NameRules.h"

namespace vorlune {

Candidate Candidate::fromDesktop(const Desktop &desktop)
{
    Candidate candidate;
    candidate.desktopKey = desktop.key;
    candidate.display = desktop.display;
    candidate.indexOnDisplay = desktop.space.indexOnDisplay;
    candidate.userNumber = desktop.userNumber;
    // Matching works on each phrase at every keystroke and every word heard: only as
    // much of a desktop's names as the naming rules allow is matched, whatever is stored.
    candidate.phrases.append(NameRules::withinLength(desktop.displayName()));
    if (desktop.record)
        candidate.phrases.append(NameRules::withinAliasCount(desktop.record->aliases));
    if (desktop.space.kind == SpaceKind::fullscreen && desktop.space.fullscreenOwner) {
        const QString owner = NameRules::withinLength(desktop.space.fullscreenOwner->name);
        if (!candidate.phrases.contains(owner))
            candidate.phrases.append(owner);
    }
    return candidate;
}

} // namespace vorlune
