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
    return hasName() ? record->name : unnamedLabel();
}

QString Desktop::unnamedLabel() const
{
    if (space.kind == SpaceKind::fullscreen)
        return space.fullscreenOwner ? space.fullscreenOwner->name : QStringLiteral("Fullscreen app");
    return unnamedLabel(userNumber.value_or(space.indexOnDisplay + 1));
}

QString Desktop::unnamedLabel(int number)
{
    return QStringLiteral("Desktop ") + QString::number(number);
}

} // namespace vorlune
