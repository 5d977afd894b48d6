#pragma once

#include <QList>
#include <QString>

namespace vorlune {

// What Vorlune needs from this computer that a user may have to add: where the
// original platform asks for a permission, Linux needs something installed or
// running. Each is shown with what it is for and what to do when it is missing.
enum class Capability { tray, speechModel, microphone };

QString capabilityTitle(Capability capability);
QString capabilityPurpose(Capability capability);
// What to install, connect or start, as one sentence.
QString capabilityRemedy(Capability capability);
QList<Capability> allCapabilities();

} // namespace vorlune
