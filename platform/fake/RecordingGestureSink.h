#pragma once

#include "core/switching/GestureSink.h"

#include <QHash>
#include <QList>
#include <functional>
#include <mutex>

namespace vorlune::fake {

// Records every gesture event and pointer move of the swipe engine; a test may
// answer each completed step (phase 4) through onStepEnded.
class RecordingGestureSink final : public GestureSink {
public:
    bool canSynthesizeInput() override;
    std::optional<QPointF> pointerLocation() override;
    void warpPointer(QPointF location) override;
    std::optional<QPointF> displayCentre(const QString &displayUuid) override;
    void post(const SwipeEvent &fields) override;
    void flush() override;

    void setCanSynthesizeInput(bool can);
    void setPointer(std::optional<QPointF> location);
    void setDisplayCentre(const QString &displayUuid, QPointF centre);
    // Called on the posting thread with the ended step's fields.
    void setOnStepEnded(std::function<void(const SwipeEvent &)> handler);

    QList<SwipeEvent> events() const;
    QList<QPointF> warps() const;
    // How many events had been posted at each flush.
    QList<qsizetype> flushes() const;

private:
    mutable std::mutex m_mutex;
    bool m_canSynthesizeInput = true;
    std::optional<QPointF> m_pointer = QPointF(10, 10);
    QHash<QString, QPointF> m_centres;
    std::function<void(const SwipeEvent &)> m_onStepEnded;
    QList<SwipeEvent> m_events;
    QList<QPointF> m_warps;
    QList<qsizetype> m_flushes;
};

} // namespace vorlune::fake
