#include "core/catalog/Desktop.h"

#include "core/catalog/DisplayLink.h"

namespace vorlune {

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
    if (hasName())
        return record->name;
    if (space.kind == SpaceKind::fullscreen)
        return space.fullscreenOwner ? space.fullscreenOwner->name : QStringLiteral("Fullscreen app");
    if (!userNumber)
        return QStringLiteral("Space ") + QString::number(space.indexOnDisplay + 1);
    return QStringLiteral("Desktop ") + QString::number(*userNumber);
}

} // namespace vorlune
