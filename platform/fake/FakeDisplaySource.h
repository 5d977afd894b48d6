/*
 * Answers display queries from a plain list of monitors and a pointer position. Lookups walk the
 * list in order and the first match wins, while the screens are built from the same list unless a
 * test sets its own. Nothing is cached, so a changed field shows in the next call.
 */
#pragma once

#include "core/spaces/DisplaySource.h"

#include <QHash>

namespace vorlune::fake {

struct FakeMonitor {
    quint32 number = 0;
    std::optional<QString> uuid; // absent: the display has no UUID
    QString name;
    QRect frame;
};

// Monitors, their screens and a pointer that tests move.
class FakeDisplaySource : public DisplaySource {
public:
    QList<FakeMonitor> monitors;
    // Screens as listed; by default one per monitor. A test may add a screen
    // without a number.
    std::optional<QList<ScreenInfo>> screenList;
    std::optional<int> mainScreenIndex = 0;
    std::optional<QPoint> pointer;

    QList<ScreenInfo> screens() override
    {
        // A list that is set but empty counts too: there are then no screens, whatever the
        // monitors.
        if (screenList)
            return *screenList;
        QList<ScreenInfo> result;
        for (const FakeMonitor &monitor : monitors)
            result.append({monitor.number, monitor.name, monitor.frame});
        return result;
    }
    std::optional<ScreenInfo> mainScreen() override
    {
        const QList<ScreenInfo> all = screens();
        // The index counts into the result of screens(), so it follows screenList when that is
        // set. With one screen, index 1 gives no main screen.
        if (!mainScreenIndex || *mainScreenIndex < 0 || *mainScreenIndex >= all.size())
            return std::nullopt;
        return all[*mainScreenIndex];
    }
    std::optional<QString> uuidForDisplayNumber(quint32 number) override
    {
        for (const FakeMonitor &monitor : monitors) {
            // A monitor without a UUID and an unknown number both end in an empty answer.
            if (monitor.number == number)
                return monitor.uuid;
        }
        return std::nullopt;
    }
    quint32 displayNumberForUuid(const QString &uuid) override
    {
        for (const FakeMonitor &monitor : monitors) {
            if (monitor.uuid && monitor.uuid->compare(uuid, Qt::CaseInsensitive) == 0)
                return monitor.number;
        }
        // 0 is also the default number of a FakeMonitor, so only monitors with another number can
        // be told from an unknown UUID.
        return 0;
    }
    std::optional<QRect> displayBounds(quint32 number) override
    {
        for (const FakeMonitor &monitor : monitors) {
            if (monitor.number == number)
                return monitor.frame;
        }
        return std::nullopt;
    }
    std::optional<QPoint> pointerLocation() override { return pointer; }
    std::optional<quint32> displayAtPoint(QPoint point) override
    {
        for (const FakeMonitor &monitor : monitors) {
            // The right and bottom edges are exclusive: a frame at x 0 with width 100 holds 0 to
            // 99, and 100 belongs to its neighbour.
            if (monitor.frame.contains(point))
                return monitor.number;
        }
        return std::nullopt;
    }
};

} // namespace vorlune::fake
