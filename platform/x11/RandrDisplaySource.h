#pragma once

#include "core/spaces/DisplaySource.h"

#include <QByteArray>
#include <mutex>

typedef struct _XDisplay Display;

namespace vorlune::x11 {

// Monitors through RandR. A monitor's UUID is derived from its EDID, so it stays
// the same across ports and restarts; a monitor without EDID (a virtual screen)
// takes it from its output name. The display number is the RandR output id.
class RandrDisplaySource : public DisplaySource {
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

private:
    struct Output {
        quint32 id = 0;
        QString uuid;
        QString name;
        QRect frame;
        bool builtIn = false;
    };
    QList<Output> outputs();

    Display *m_display = nullptr;
    std::mutex m_lock; // Xlib is used from one thread at a time
};

} // namespace vorlune::x11
