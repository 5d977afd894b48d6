#pragma once

#include "core/spaces/DisplaySource.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <mutex>

typedef struct _XDisplay Display;
typedef struct _XRRScreenResources XRRScreenResources;
class QSocketNotifier;

namespace vorlune::x11 {

// Screens as RandR monitors: the server's own monitor for each output in use, or
// the monitors a user or a driver made (one large screen split in two, a tiled
// display spread over two outputs). A server without monitors (before RandR 1.5)
// gives one screen per output in use.
//
// A monitor's UUID is derived from its first output's EDID, so it stays the same
// across ports and restarts; without EDID (a virtual screen) it comes from the
// output's name, and a monitor without outputs from its own name. Display numbers
// are handed out per UUID and kept while the program runs.
//
// The monitors are read once and read again after RandR, or the root window's
// configure event that a monitor made or taken away by hand brings, reports a
// change on the source's own connection; `screensChanged` tells when they differ.
class RandrDisplaySource : public QObject, public DisplaySource {
    Q_OBJECT

public:
    explicit RandrDisplaySource(const QByteArray &displayName = {});
    ~RandrDisplaySource() override;
    RandrDisplaySource(const RandrDisplaySource &) = delete;
    RandrDisplaySource &operator=(const RandrDisplaySource &) = delete;

    bool isConnected() const { return m_display != nullptr; }

    QList<ScreenInfo> screens() override;
    std::optional<ScreenInfo> mainScreen() override;
    std::optional<QString> uuidForDisplayNumber(quint32 number) override;
    quint32 displayNumberForUuid(const QString &uuid) override;
    std::optional<QRect> displayBounds(quint32 number) override;
    std::optional<QPoint> pointerLocation() override;
    std::optional<quint32> displayAtPoint(QPoint point) override;

    // The UUID text for an EDID block or, without one, an output name.
    static QString uuidFor(const QByteArray &edid, const QByteArray &outputName);
    // The monitor name stored in an EDID block, if any.
    static std::optional<QString> monitorName(const QByteArray &edid);

    // What the server tells of one monitor.
    struct MonitorReport {
        QByteArray name;
        QList<QByteArray> outputs; // connector names, in the server's order
        QByteArray edid; // the first output's, empty without
        QRect frame;
        bool automatic = true; // made by the server for one output, not by a user
        bool primary = false;

        bool operator==(const MonitorReport &) const = default;
    };
    struct Monitor {
        QString uuid;
        QString name;
        QRect frame;
        bool builtIn = false;

        bool operator==(const Monitor &) const = default;
    };
    static Monitor monitorFor(const MonitorReport &report);

signals:
    // A monitor came, went, moved or changed size.
    void screensChanged();

private:
    struct Numbered {
        quint32 number = 0;
        Monitor monitor;

        bool operator==(const Numbered &) const = default;
    };
    QList<Numbered> monitors();
    // Both read through the screen's resources as they are now (null when the
    // server gave none) and the primary output.
    QList<MonitorReport> readMonitors(XRRScreenResources *resources, unsigned long primary);
    QList<MonitorReport> readOutputs(XRRScreenResources *resources, unsigned long primary);
    QByteArray edidOf(unsigned long output);
    // Takes the events waiting on the connection; true when one was a RandR change.
    bool takeEvents();
    // Reads the monitors again when RandR said they changed; true when they differ.
    bool refresh(bool changed);
    void followEvents();

    Display *m_display = nullptr;
    int m_eventBase = -1; // absent RandR: -1
    bool m_hasMonitors = false;
    QList<Numbered> m_monitors;
    bool m_read = false;
    QHash<QString, quint32> m_numbers;
    QSocketNotifier *m_notifier = nullptr;
    std::mutex m_lock; // Xlib is used from one thread at a time
};

} // namespace vorlune::x11
