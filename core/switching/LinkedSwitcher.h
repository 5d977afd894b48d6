#pragma once

#include "core/catalog/Desktop.h"
#include "core/common/Clock.h"
#include "core/switching/SwitchFailure.h"
#include "core/switching/SwitchSettle.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace vorlune {

class DesktopCatalog;
class SpaceProvider;
class SpaceSwitcher;

// Switches the desktops of a linked group display after display, the display under
// the pointer first, logs every step, and checks a while later where each display
// ended up. A single desktop's switch, the catalog refresh after a switch and the
// announcement of the desktop reached are left to the owner. Main thread only.
class LinkedSwitcher : public QObject {
    Q_OBJECT
public:
    LinkedSwitcher(SpaceSwitcher &switcher, DesktopCatalog &catalog, SpaceProvider &provider,
                   std::shared_ptr<Clock> clock, QObject *parent = nullptr);

    // One line of the switch's log.
    std::function<void(const QString &line)> log;
    // A display that did not follow, for the user; none: nobody is told.
    std::function<void(const QString &text)> notify;
    // The frontmost application's name, for the settle checks' log.
    std::function<std::optional<QString>()> frontmostName;
    // Where each display stood at the first settle check of a switch.
    std::function<void(const Desktop &first, const QList<SwitchSettle::Entry> &entries)> onSettled;

    // Seconds after a switch at which the displays are checked; the first check feeds onSettled.
    QList<double> settleDelays{1.0, 3.0};

    // Succeeds with the first display that landed; fails with the first failure, else
    // alreadyThere when every display showed its desktop already. `done` runs on the
    // main thread.
    void switchGroup(QList<Desktop> group, SwitchCompletion done);
    // Counts the switches started; a newer one silences the settle checks of the older.
    qint64 serial() const { return m_serial; }

private:
    struct Run;
    void step(const std::shared_ptr<Run> &run);
    void finish(const std::shared_ptr<Run> &run);
    void scheduleSettleChecks(const QList<Desktop> &group, qint64 serial);
    void write(const QString &line) const;

    QString displayLabelForUuid(const QString &uuid) const;
    QString describeShowing(std::optional<SpaceId> showing, const QString &displayUuid) const;
    std::optional<SpaceId> settleProbe(const QString &displayUuid) const;
    QString describeSettleEntry(const SwitchSettle::Entry &entry, const Desktop &desktop) const;

    SpaceSwitcher &m_switcher;
    DesktopCatalog &m_catalog;
    SpaceProvider &m_provider;
    std::shared_ptr<Clock> m_clock;
    qint64 m_serial = 0;
};

} // namespace vorlune
