#pragma once

#include "core/common/KeyCombination.h"

#include <QString>
#include <QWidget>
#include <optional>

class QKeyEvent;
class QLabel;
class QPushButton;
class QToolButton;

namespace vorlune::app {

class GlobalShortcuts;

// The modifiers held in a key press, as modifier flags.
quint32 modifierFlagsForKeyEvent(const QKeyEvent &event);

// Shows the combination stored for one global shortcut name, records a new one
// (click, then press the keys) or clears it. A combination that another of
// Vorlune's shortcuts already uses, or a plain key without Control, Alt or Super,
// is refused with a message and nothing is stored.
class ShortcutRecorder : public QWidget {
    Q_OBJECT
public:
    ShortcutRecorder(GlobalShortcuts &shortcuts, QString name, QWidget *parent = nullptr);

    const QString &name() const { return m_name; }
    bool isRecording() const { return m_recording; }
    QPushButton *button() const { return m_button; }
    QToolButton *clearButton() const { return m_clear; }
    // The refusal of the last recorded combination; empty after an accepted one.
    QString refusal() const;

    // What a key press while recording does; for tests too.
    void record(std::optional<KeyCombination> combination);
    void startRecording();
    void sync();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void stopRecording();

    GlobalShortcuts &m_shortcuts;
    QString m_name;
    bool m_recording = false;
    QPushButton *m_button = nullptr;
    QToolButton *m_clear = nullptr;
    QLabel *m_refusal = nullptr;
};

// The label, then the recorder of `name` at the far end: a settings row.
QWidget *recorderRow(GlobalShortcuts &shortcuts, const QString &label, const QString &name,
                     ShortcutRecorder *&recorder);

} // namespace vorlune::app
