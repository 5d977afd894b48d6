#pragma once

#include "Vorlune/widgets/QueuedRefresh.h"
#include "Vorlune/widgets/SettingRow.h"

#include <QWidget>

namespace vorlune::app {

class AppSettings;

// What every settings pane shares: its rows, built with the row helpers
// (SettingRow.h), are bound to preferences both ways, it reads them all again
// whenever a preference changes (wherever the change was made), and it never
// rebuilds or resets a control the user is editing.
class SettingsPane : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPane(AppSettings &settings, QWidget *parent = nullptr);

    // Reads every value again and shows or hides the rows that depend on them.
    virtual void sync() = 0;
    // Once the change being announced is stored, sync() runs, once for any number of
    // changes in a row.
    void scheduleSync();

protected:
    AppSettings &m_settings;

private:
    QueuedRefresh m_refresh;
};

// True while the widget, or a control inside it, has the keyboard focus, or a dialog
// of its own waits for the user: a refresh leaves such a control alone.
bool isBeingEdited(const QWidget *widget);

} // namespace vorlune::app
