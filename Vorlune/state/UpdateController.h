#pragma once

#include <QObject>
#include <QString>

class QAction;

namespace vorlune::app {

// The one place that would talk to an updater. Vorlune is updated by the
// distribution's package manager, so no check can ever start here: the check
// action stays disabled and says why.
class UpdateController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
public:
    explicit UpdateController(QObject *parent = nullptr);

    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    // Shown beside the disabled check, in the menu and in the settings window.
    static QString unavailableReason();
    static QString checkActionTitle();

    // Asks the updater for a user-initiated check; with no updater it does nothing.
    void checkForUpdates();

    // A menu action that runs checkForUpdates() and is enabled only while a check can start.
    QAction *makeCheckAction(QObject *parent);
    // canCheckForUpdates for the check action; every other action stays enabled.
    bool validateMenuItem(const QAction *action) const;

    // The updater's own settings; without one nothing is automatic and nothing was checked.
    bool automaticallyChecksForUpdates() const { return false; }
    bool automaticallyDownloadsUpdates() const { return false; }

signals:
    void canCheckForUpdatesChanged(bool canCheck);

private:
    bool m_canCheckForUpdates = false;
};

} // namespace vorlune::app
