#pragma once

#include "core/catalog/Desktop.h"

#include <optional>

namespace vorlune::app::test {

// A user desktop keyed "k" on the display "Main", as the widgets are handed one;
// it has a stored record only when it has a name, a colour or an icon.
inline Desktop userDesktop(std::optional<QString> name, std::optional<QString> color = std::nullopt,
                           std::optional<QString> icon = std::nullopt, int number = 2)
{
    std::optional<DesktopRecord> record;
    if (name || color || icon) {
        record = DesktopRecord{};
        record->name = name.value_or(QString());
        record->color = color;
        record->icon = icon;
    }
    Space space;
    space.kind = SpaceKind::user;
    return Desktop(QStringLiteral("k"), std::nullopt, space, DisplayId{QStringLiteral("Main")}, record, false, number);
}

} // namespace vorlune::app::test
