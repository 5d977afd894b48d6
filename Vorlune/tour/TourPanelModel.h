#pragma once

#include "core/tour/TourFragment.h"
#include "core/tour/TourStep.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace vorlune::app {

// What the tour card shows. Only the tour controller writes it; the card's view
// reads it and redraws on `changed`, and calls the callbacks from its buttons.
class TourPanelModel : public QObject {
    Q_OBJECT
public:
    // What the body of the card shows.
    struct Phase {
        enum class Kind { note, instruction, tick };
        Kind kind = Kind::instruction;
        // The reason a step is about to be skipped, for a note.
        QString note;

        static Phase instruction() { return {}; }
        static Phase noteSaying(QString text) { return {Kind::note, std::move(text)}; }
        static Phase tick() { return {Kind::tick, {}}; }
        bool operator==(const Phase &) const = default;
    };

    // Something the current step waits for, and what to do about it. Linux has
    // nothing to grant, so there is a button only where there is something to do.
    struct PermissionPrompt {
        QString text;
        QString buttonTitle;
        std::function<void()> action;
    };

    explicit TourPanelModel(QObject *parent = nullptr) : QObject(parent) {}

    TourStep step() const { return m_step; }
    const QList<TourFragment> &fragments() const { return m_fragments; }
    const Phase &phase() const { return m_phase; }
    bool compact() const { return m_compact; }
    const std::optional<PermissionPrompt> &permission() const { return m_permission; }

    void setStep(TourStep step);
    void setFragments(const QList<TourFragment> &fragments);
    void setPhase(const Phase &phase);
    void setCompact(bool compact);
    void setPermission(std::optional<PermissionPrompt> permission);

    std::function<void()> onSkip = [] {};
    std::function<void()> onClose = [] {};
    std::function<void()> onDone = [] {};
    std::function<void()> onGuide = [] {};
    // The window that shows this model, which the card's drag moves.
    QPointer<QWidget> panel;

signals:
    void changed();

private:
    TourStep m_step = TourStep::openBoard;
    QList<TourFragment> m_fragments;
    Phase m_phase;
    bool m_compact = false;
    std::optional<PermissionPrompt> m_permission;
};

} // namespace vorlune::app
