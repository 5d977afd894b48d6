#pragma once

#include "core/spaces/DisplaySource.h"

#include <QPointF>

namespace vorlune {

// Translates between a display's number, its UUID text and its screen, and answers
// which display is under the pointer. No state of its own: every answer is read
// from the display system when asked; every failure gives an absent result.
class DisplayHelpers {
public:
    explicit DisplayHelpers(DisplaySource &source) : m_source(source) {}

    static inline const QString allDisplaysName = QStringLiteral("All Displays");

    std::optional<QString> uuidForDisplayId(quint32 number);
    std::optional<quint32> displayIdForUuid(const QString &uuid);
    std::optional<QString> uuidOf(const ScreenInfo &screen);
    std::optional<ScreenInfo> screenUnderMouse();
    std::optional<ScreenInfo> screenForDisplayUuid(const QString &uuid);
    std::optional<QString> displayNameForUuid(const QString &uuid);
    std::optional<QString> cursorDisplayUuid();
    std::optional<QPointF> centerOfDisplayUuid(const QString &uuid);

private:
    DisplaySource &m_source;
};

} // namespace vorlune
