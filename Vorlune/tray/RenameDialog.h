#pragma once

#include "Vorlune/widgets/Alerts.h"
#include "core/catalog/Desktop.h"

#include <QDialog>
#include <QHash>
#include <QPointer>

class QLineEdit;

namespace vorlune {
class DesktopCatalog;
}

namespace vorlune::app {

// The small dialog that names or renames one desktop without the settings window.
class RenameDialog : public QDialog {
    Q_OBJECT
public:
    explicit RenameDialog(const Desktop &desktop, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QLineEdit *field() const { return m_field; }

    // Hands the typed name to the catalog; the refusal's sentence when it refuses.
    std::optional<QString> save(DesktopCatalog &catalog) const;

    static inline const QString errorTitle = QStringLiteral("Could not save that name");

private:
    QString m_key;
    QString m_title;
    QLineEdit *m_field = nullptr;
};

// Runs the dialog, and on a refusal the error dialog, modally.
void renameDesktopAlert(const Desktop &desktop, DesktopCatalog &catalog, Alerts &alerts);

// The rename dialogs open now, one per desktop. The tray's menu still answers while
// one waits for its answer, so the user may ask again for a dialog the window manager
// has minimised, hidden or left on another desktop: that one comes back instead of a
// second one opening.
class RenameDialogs {
public:
    // As renameDesktopAlert(); or, while a dialog for the desktop is open, brings that
    // one back (bringBack()) and returns at once.
    void run(const Desktop &desktop, DesktopCatalog &catalog, Alerts &alerts);
    // The dialog open for the desktop with this key, if any.
    RenameDialog *openFor(const QString &key) const { return m_open.value(key).data(); }

private:
    QHash<QString, QPointer<RenameDialog>> m_open;
};

} // namespace vorlune::app
