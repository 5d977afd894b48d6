#pragma once

#include "core/automations/Automation.h"
#include "core/automations/AutomationRunReport.h"
#include "core/automations/DesktopEntry.h"

#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

namespace vorlune::app {

// Edits one automation: its name, trigger and enabled flag, and its list of actions,
// to which it appends the actions this system can carry out and from which it removes
// them one by one. It keeps a working copy and stores nothing itself: it announces the
// whole copy after each committed change, and asks its owner to run or delete it. Old
// actions that cannot run here (Shortcuts, AppleScript) are listed with the reason.
class AutomationEditor : public QWidget {
    Q_OBJECT
public:
    // The kinds the add row offers, in its order.
    enum class Kind { openApp, openPath, openUrl, shell, wait, pomodoro, sessionStart, sessionPause, sessionStop };

    explicit AutomationEditor(Automation automation, QWidget *parent = nullptr);
    ~AutomationEditor() override;

    const Automation &automation() const { return m_automation; }

    // Shows that a run is under way, then what became of each action.
    void showRunning();
    void showRunReport(const AutomationRunReport &report);

    // The pickers; tests replace them. Each answers nothing when the user cancels.
    std::function<std::optional<DesktopEntry>(QWidget *parent)> chooseApplication;
    std::function<std::optional<QString>(QWidget *parent)> chooseFile;
    std::function<std::optional<QString>(QWidget *parent)> chooseFolder;
    std::function<std::optional<QString>(QWidget *parent)> chooseUrl;

    // ---- controls, for tests ----
    QLineEdit *nameField() const { return m_name; }
    QComboBox *triggerPicker() const { return m_trigger; }
    QLabel *explanationLabel() const { return m_explanation; }
    QCheckBox *enabledToggle() const { return m_enabled; }
    QComboBox *kindPicker() const { return m_kind; }
    QLineEdit *valueField() const { return m_value; }
    QPlainTextEdit *scriptField() const { return m_script; }
    QDoubleSpinBox *waitField() const { return m_wait; }
    QPushButton *chooseButton() const { return m_choose; }
    QPushButton *chooseFolderButton() const { return m_chooseFolder; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *runButton() const { return m_run; }
    QPushButton *deleteButton() const { return m_delete; }
    QLabel *scriptWarning() const { return m_warning; }
    QLabel *runResults() const { return m_results; }
    // One per action row, in list order.
    QList<QAbstractButton *> removeButtons() const;
    QStringList actionRowTexts() const;

    void setKind(Kind kind);
    // Appends the action the add row describes; empty text where one is needed does nothing.
    void addAction();

    static const QString scriptWarningText;

signals:
    void changed(const Automation &automation);
    void runRequested(const Automation &automation);
    void deleteRequested(const QString &id);

private:
    void buildActionRows();
    void updateKindControls();
    void updateScriptWarning();
    // The command box grows with its lines, from four to twelve.
    void fitScriptHeight();
    void commit();
    Kind currentKind() const;

    Automation m_automation;
    // The application picked last, so that its name goes with its id.
    std::optional<DesktopEntry> m_pickedApplication;

    QLineEdit *m_name = nullptr;
    QComboBox *m_trigger = nullptr;
    QLabel *m_explanation = nullptr;
    QCheckBox *m_enabled = nullptr;
    QVBoxLayout *m_actionRows = nullptr;
    QList<QAbstractButton *> m_removeButtons;
    QComboBox *m_kind = nullptr;
    QWidget *m_valueStack = nullptr;
    QLineEdit *m_value = nullptr;
    QPlainTextEdit *m_script = nullptr;
    QDoubleSpinBox *m_wait = nullptr;
    QLabel *m_noValue = nullptr;
    QPushButton *m_choose = nullptr;
    QPushButton *m_chooseFolder = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_run = nullptr;
    QPushButton *m_delete = nullptr;
    QLabel *m_warning = nullptr;
    QLabel *m_results = nullptr;
};

} // namespace vorlune::app
