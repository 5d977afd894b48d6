#pragma once

#include <QImage>
#include <QList>
#include <QString>

namespace vorlune::app {

// An application with windows on a desktop.
struct AppBadge {
    qint32 id = 0; // its process
    QString name;
    QImage icon; // empty when it has none

    bool operator==(const AppBadge &other) const
    {
        return id == other.id && name == other.name && icon.cacheKey() == other.icon.cacheKey();
    }
};

// What is on one desktop: its applications front to back, its window count and,
// when pictures are on, a picture of its frontmost windows. A larger picture is
// made only for the desktop shown full size (DesktopWindowsModel::fullPreviews).
struct DesktopPreview {
    QList<AppBadge> apps;
    int windowCount = 0;
    QImage thumbnail; // 176 × 110 points; null when not made

    // Pictures are equal only when they are the very same image.
    bool operator==(const DesktopPreview &other) const
    {
        return windowCount == other.windowCount && apps == other.apps
            && thumbnail.cacheKey() == other.thumbnail.cacheKey();
    }
};

} // namespace vorlune::app
