/*
 * Saves each shortcut's combination in the settings as a small map, or as empty text once cleared.
 * combination() answers none for cleared, unstored and unreadable entries alike, so telling them
 * apart means looking at the setting itself.
 */
#include "Vorlune/state/StoredShortcuts.h"

#include "Vorlune/state/AppSettings.h"
#include "Vorlune/state/ShortcutNames.h"

#include <QVariantMap>

namespace vorlune::app::StoredShortcuts {

namespace {
const QString storagePrefix = QStringLiteral("shortcut.");
}

QString storageKey(const QString &name)
{
    return storagePrefix + name;
}

std::optional<QString> nameForStorageKey(const QString &key)
{
    if (!key.startsWith(storagePrefix))
        return std::nullopt;
    // "shortcut.jumpBack" gives "jumpBack".
    return key.mid(storagePrefix.size());
}

std::optional<KeyCombination> combination(const AppSettings &settings, const QString &name)
{
    // The empty text of a cleared name converts to an empty map, whose missing numbers then fail
    // the check below.
    const QVariantMap stored = settings.value(storageKey(name)).toMap();
    bool keysymOk = false, modifiersOk = false;
    const quint32 keysym = stored.value(QStringLiteral("keysym")).toUInt(&keysymOk);
    const quint32 modifiers = stored.value(QStringLiteral("modifiers")).toUInt(&modifiersOk);
    // A key is required but modifiers may be zero, so a single key counts as a combination.
    if (!keysymOk || !modifiersOk || keysym == 0)
        return std::nullopt;
    return KeyCombination{keysym, modifiers};
}

void store(AppSettings &settings, const QString &name, std::optional<KeyCombination> combination)
{
    if (!combination) {
        // An empty text marks a cleared name, so a default is not stored again.
        settings.setValue(storageKey(name), QString());
        return;
    }
    settings.setValue(storageKey(name),
                      QVariantMap{{QStringLiteral("keysym"), qint64(combination->keysym)},
                                  {QStringLiteral("modifiers"), qint64(combination->modifiers)}});
}

void moveDesktopShortcut(AppSettings &settings, const QString &fromKey, const QString &toKey)
{
    const QString toName = desktopShortcutName(toKey);
    // A cleared target also has no combination here, so it can receive the one from fromKey.
    if (combination(settings, toName))
        return;
    const auto previous = combination(settings, desktopShortcutName(fromKey));
    if (previous)
        store(settings, toName, previous);
}

} // namespace vorlune::app::StoredShortcuts
