/*
 * Builds a desktop's identity and the label shown for it. displayName uses the stored name when
 * there is one; otherwise unnamedLabel picks the full-screen application's name, the window
 * manager's name or a numbered label.
 */
#include "core/catalog/Desktop.h"

#include "core/catalog/DisplayLink.h"
#include "core/catalog/NameRules.h"

namespace vorlune {

// An absent spaceKey falls back to the desktop's own key. It is read through this->key because the
// parameter has been moved from, so key must be initialised before spaceKey.
Desktop::Desktop(QString key, std::optional<QString> spaceKey, Space space, DisplayId display,
                 std::optional<DesktopRecord> record, bool isCurrent, std::optional<int> userNumber)
    : key(std::move(key))
    , spaceKey(spaceKey ? std::move(*spaceKey) : this->key)
    , space(std::move(space))
    , display(std::move(display))
    , record(std::move(record))
    , isCurrent(isCurrent)
    , userNumber(userNumber)
{
}

bool Desktop::isLinked() const
{
    return DisplayLink::isLinkKey(key);
}

std::optional<QString> Desktop::linkId() const
{
    return DisplayLink::idFromKey(key);
}

QString Desktop::displayName() const
{
    return hasName() ? record->name : unnamedLabel();
}

QString Desktop::unnamedLabel() const
{
    if (space.kind == SpaceKind::fullscreen)
        return space.fullscreenOwner ? NameRules::withinLength(space.fullscreenOwner->name) : fullscreenAppLabel();
    // A desktop made outside the catalog (a sample, a test) has no position.
    return unnamedLabel(position.value_or(userNumber.value_or(space.indexOnDisplay + 1)), windowManagerName);
}

QString Desktop::unnamedLabel(int position, const std::optional<QString> &windowManagerName)
{
    // An empty window manager name counts as none, so position 3 then gives "Desktop 3".
    if (windowManagerName && !windowManagerName->isEmpty())
        return *windowManagerName;
    return QStringLiteral("Desktop ") + QString::number(position);
}

QString Desktop::fullscreenAppLabel()
{
    return QStringLiteral("Fullscreen app");
}

} // namespace vorlune
