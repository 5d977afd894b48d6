#pragma once

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

// The tray icon of the minimal programs: a blue square named "Anchor", shown.
inline void showAnchorTrayIcon(QSystemTrayIcon &icon)
{
    QPixmap picture(22, 22);
    picture.fill(Qt::transparent);
    QPainter(&picture).fillRect(3, 3, 16, 16, QColor(80, 140, 220));
    icon.setIcon(QIcon(picture));
    icon.setToolTip(QStringLiteral("Anchor"));
    icon.show();
}
