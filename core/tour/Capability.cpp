/*
 * Supplies the wording for each thing Vorlune needs from the computer, through three parallel
 * switches, and the list that sets their order. The switches have no default label, so a compiler
 * that warns about unhandled enumerators can point at them when a capability is added; the list
 * gets no such warning and has to be extended by hand.
 */
#include "core/tour/Capability.h"

namespace vorlune {

QString capabilityTitle(Capability capability)
{
    switch (capability) {
    case Capability::tray:
        return QStringLiteral("System tray");
    case Capability::speechModel:
        return QStringLiteral("Speech model");
    case Capability::microphone:
        return QStringLiteral("Microphone");
    }
    // Reached by a value outside the enumerators, such as one cast from a number; the caller then
    // gets a null string.
    return {};
}

QString capabilityPurpose(Capability capability)
{
    switch (capability) {
    case Capability::tray:
        return QStringLiteral("Shows the current desktop and holds Vorlune's menu.");
    case Capability::speechModel:
        return QStringLiteral("Turns what you say into a desktop name, on this computer.");
    case Capability::microphone:
        return QStringLiteral("Lets Vorlune hear you after you press the shortcut.");
    }
    return {};
}

QString capabilityRemedy(Capability capability)
{
    switch (capability) {
    case Capability::tray:
        return QStringLiteral("Start a panel with a system tray (notification area), such as tint2.");
    case Capability::speechModel:
        return QStringLiteral("Install the package pocketsphinx-en-us.");
    case Capability::microphone:
        return QStringLiteral("Connect a microphone.");
    }
    return {};
}

QList<Capability> allCapabilities()
{
    return {Capability::tray, Capability::speechModel, Capability::microphone};
}

} // namespace vorlune
