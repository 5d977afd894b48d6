/*
 * Names the global shortcuts and gives some of them a starting combination. The fixed ones use
 * constants, while desktop shortcuts build their name from the desktop's key.
 */
#include "Vorlune/state/ShortcutNames.h"

#include "platform/keys/X11KeyNames.h"

namespace vorlune::app {

namespace ShortcutName {

QStringList fixed()
{
    return {voiceListen, quickSwitcher, jumpBack, notesToggleDock, notesShow};
}

std::optional<KeyCombination> defaultCombination(const QString &name)
{
    // Alt+Space opens the window menu of most window managers; this one they leave free.
    if (name == voiceListen)
        return KeyCombination{x11::keysym::space, modifier::control | modifier::option};
    if (name == quickSwitcher)
        return KeyCombination{x11::keysym::digit1, modifier::option};
    if (name == notesToggleDock)
        return KeyCombination{x11::keysym::w, modifier::shift | modifier::command};
    // jumpBack, notesShow and all desktop names end here and start without keys.
    return std::nullopt;
}

} // namespace ShortcutName

QString desktopShortcutName(const QString &desktopKey)
{
    // The name is part of the key StoredShortcuts saves under, so a changed prefix would leave
    // saved desktop shortcuts unfound.
    return QStringLiteral("desktop.") + desktopKey;
}

QStringList desktopShortcutNames(const QStringList &desktopKeys)
{
    QStringList names;
    names.reserve(desktopKeys.size());
    for (const QString &key : desktopKeys)
        names << desktopShortcutName(key);
    return names;
}

} // namespace vorlune::app
