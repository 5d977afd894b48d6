#pragma once

#include "Vorlune/widgets/Alerts.h"
#include "core/catalog/Desktop.h"

#include <QDialog>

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

} // namespace vorlune::app
