#pragma once

#include <QRectF>
#include <QString>
#include <optional>

namespace vorlune {

// One desktop's thumbnail in the desktop overview's bar.
struct SpacesBarButton {
    QString title; // as the overview gives it; empty when it gives none
    QRectF frame;  // global screen coordinates, y growing downwards

    // The number in a "Desktop N" title; none for any other title.
    std::optional<int> desktopNumber() const;

    bool operator==(const SpacesBarButton &) const = default;
};

} // namespace vorlune
