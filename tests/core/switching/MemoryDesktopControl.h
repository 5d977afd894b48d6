#pragma once

#include "core/spaces/DesktopControl.h"
#include "core/spaces/DesktopNamesKeeper.h"
#include "core/spaces/SpaceProvider.h"

#include <QMap>

namespace vorlune::test {

// A window manager's desktops in memory, behaving as openbox does where it
// matters: lowering the count moves the windows of removed desktops to the new
// last one. Identities are kept the way the desktop layer keeps them: cut or
// extended at the end when the count changes, permuted on request. What the
// writer of the names is told goes in the requests too, in turn.
class MemoryDesktopControl : public DesktopControl, public DesktopNamesKeeper {
public:
    explicit MemoryDesktopControl(int desktops)
    {
        for (int i = 0; i < desktops; ++i)
            identities << nextId++;
        count = desktops;
    }

    void desktopsReordered(const QList<int> &order) override
    {
        QStringList places;
        for (const int place : order)
            places << QString::number(place);
        requests << QStringLiteral("names follow %1").arg(places.join(' '));
    }
    void desktopCountChanged() override { requests << QStringLiteral("names again"); }

    std::optional<int> desktopCount() override { return count; }
    std::optional<int> currentDesktop() override { return current; }
    bool requestDesktopCount(int wanted) override
    {
        requests << QStringLiteral("count %1").arg(wanted);
        if (wanted < 1)
            return true;
        for (auto it = windows.begin(); it != windows.end(); ++it) {
            if (*it && **it >= wanted)
                *it = wanted - 1;
        }
        while (identities.size() > wanted)
            identities.removeLast();
        while (identities.size() < wanted)
            identities << nextId++;
        count = wanted;
        current = std::min(current, count - 1);
        return true;
    }
    bool requestCurrentDesktop(int index) override
    {
        requests << QStringLiteral("current %1").arg(index);
        if (index >= 0 && index < count)
            current = index;
        return true;
    }
    QList<WindowPlacement> windowPlacements() override
    {
        QList<WindowPlacement> result;
        for (auto it = windows.cbegin(); it != windows.cend(); ++it)
            result.append(WindowPlacement{it.key(), *it});
        return result;
    }
    bool moveWindowToDesktop(quint32 window, std::optional<int> desktop) override
    {
        requests << QStringLiteral("window %1 to %2").arg(window).arg(desktop ? *desktop : -1);
        if (windows.contains(window) && (!desktop || (*desktop >= 0 && *desktop < count)))
            windows[window] = desktop;
        return true;
    }
    bool permuteDesktopIdentities(const QList<int> &order) override
    {
        QList<quint64> permuted;
        for (int index : order) {
            if (index < 0 || index >= identities.size() || order.count(index) > 1)
                return false;
            permuted << identities[index];
        }
        identities = permuted;
        return true;
    }

    // The windows on each desktop, as "window ids" per desktop index.
    QList<QList<quint32>> windowsByDesktop() const
    {
        QList<QList<quint32>> result(count);
        for (auto it = windows.cbegin(); it != windows.cend(); ++it) {
            if (*it && **it < count)
                result[**it] << it.key();
        }
        return result;
    }

    int count = 0;
    int current = 0;
    QMap<quint32, std::optional<int>> windows;
    QList<quint64> identities;
    quint64 nextId = 101;
    QStringList requests;
};

// Readings of the desktops above, keyed by their identities.
class MemoryDesktopProvider : public SpaceProvider {
public:
    explicit MemoryDesktopProvider(MemoryDesktopControl *control) : m_control(control) {}

    std::expected<SpaceSnapshot, SpaceKitError> snapshot() override
    {
        DisplaySpaces display;
        display.display = DisplayId::main();
        for (int i = 0; i < m_control->count; ++i) {
            Space space;
            space.id = SpaceId{m_control->identities.value(i)};
            space.uuid = QStringLiteral("uuid-%1").arg(space.id.raw);
            space.indexOnDisplay = i;
            display.spaces.append(space);
        }
        display.currentId = SpaceId{m_control->identities.value(m_control->current)};
        return SpaceSnapshot{{display}, QDateTime::fromSecsSinceEpoch(0)};
    }
    std::optional<DisplayId> focusDisplay() override { return DisplayId::main(); }
    std::optional<DisplayId> cursorDisplay() override { return DisplayId::main(); }
    std::optional<QString> displayNameForDisplayUuid(const QString &) override { return std::nullopt; }

private:
    MemoryDesktopControl *m_control;
};

} // namespace vorlune::test
