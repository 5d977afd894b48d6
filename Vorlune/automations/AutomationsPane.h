#pragma once

#include "Vorlune/automations/AutomationEditor.h"
#include "core/automations/Automation.h"
#include "core/automations/AutomationPresets.h"
#include "core/automations/AutomationRunReport.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace vorlune {
class AutomationStore;
class DesktopCatalog;
struct Desktop;
} // namespace vorlune

namespace vorlune::app {

// The Automations page of the settings window: every desktop with a stored record or
// with automations, display by display, with its automations, then the automations of
// desktops that are gone; selecting one opens its editor beside the list. Changes go at once to the
// store; a store that failed to load says so above the list. It keeps its own copy of
// the list, read when shown and after its own successful writes.
class AutomationsPane : public QWidget {
    Q_OBJECT
public:
    using RunAutomation = std::function<void(const Automation &, QObject *context,
                                             std::function<void(const AutomationRunReport &)> done)>;

    AutomationsPane(DesktopCatalog &catalog, AutomationStore &store, RunAutomation run, QWidget *parent = nullptr);
    ~AutomationsPane() override;

    // Reads the store and the catalog again; keeps the selection and its editor.
    void reload();

    // ---- what a user does, for tests ----
    void addAutomation(const QString &spaceKey);
    void addPreset(const QString &spaceKey, const QString &presetName);
    void select(const std::optional<QString> &id);

    const QList<Automation> &automations() const { return m_automations; }
    const std::optional<QString> &selection() const { return m_selection; }
    AutomationEditor *editor() const { return m_editor; }
    QTreeWidget *tree() const { return m_tree; }
    QLabel *loadProblem() const { return m_loadProblem; }
    QLabel *notice() const { return m_notice; }
    QWidget *placeholder() const { return m_placeholder; }
    // The tree item of an automation, or of a desktop group ("desktop:" and its key).
    QTreeWidgetItem *itemForId(const QString &id) const;

    // A failed store operation; tests replace it. Shows the "Could not save" alert.
    std::function<void(const QString &message)> showError;
    // The ready-made automations for a desktop; tests replace it.
    std::function<QList<AutomationPresets::Preset>(const QString &spaceKey)> presets;

    static const QString placeholderText;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuildTree();
    void showEditor();
    void dropEditor();
    bool store(const Automation &automation);
    void remove(const QString &id);
    void itemClicked(QTreeWidgetItem *item);
    QTreeWidgetItem *addDesktopGroup(QTreeWidgetItem *parent, const QString &key, const QString &title,
                                     const std::optional<Desktop> &desktop);
    void updateLoadProblem();

    DesktopCatalog &m_catalog;
    AutomationStore &m_store;
    RunAutomation m_run;
    QList<Automation> m_automations;
    std::optional<QString> m_selection;

    QLabel *m_loadProblem = nullptr;
    QLabel *m_notice = nullptr;
    QTreeWidget *m_tree = nullptr;
    QStackedWidget *m_detail = nullptr;
    QWidget *m_placeholder = nullptr;
    QPointer<AutomationEditor> m_editor;
};

} // namespace vorlune::app
