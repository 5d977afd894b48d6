#pragma once

#include "core/catalog/Desktop.h"

#include <QList>
#include <QString>
#include <optional>

namespace vorlune {

// One display's section of the catalog, its desktops in the user's order.
struct DisplayDesktops {
    DisplayId display;
    QString name;
    QList<Desktop> desktops;

    const QString &id() const { return display.uuid; }
    std::optional<Desktop> current() const;
    // The desktop overview's left-to-right order, whatever order the user chose.
    QList<Desktop> desktopsInSpaceOrder() const;
    // The number the desktop overview gives a regular desktop.
    std::optional<int> userOrdinalOf(const Desktop &desktop) const;
    // What the desktop overview calls the desktop: unnamed regular desktops by
    // their overview number, every other desktop by its displayName().
    QString labelFor(const Desktop &desktop) const;

    bool operator==(const DisplayDesktops &) const = default;
};

} // namespace vorlune
