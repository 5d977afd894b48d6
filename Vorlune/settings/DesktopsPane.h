#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QMessageBox;
class QVBoxLayout;

namespace vorlune {
class DesktopCatalog;
}

namespace vorlune::app {

class DesktopRow;
class GlobalShortcuts;
class OrphanRow;
class SettingsRouter;

// Everything stored per desktop: one section per display with a row per desktop,
// then the names whose desktop is not present. It follows the catalog's lists,
// brings the router's desktop into view and tints it, and shows a refused edit.
class DesktopsPane : public QWidget {
    Q_OBJECT
public:
    DesktopsPane(DesktopCatalog &catalog, SettingsRouter &router, GlobalShortcuts *shortcuts,
                 QWidget *parent = nullptr);

    QList<DesktopRow *> desktopRows() const;
    QList<OrphanRow *> orphanRows() const;
    DesktopRow *rowForKey(const QString &key) const;
    // Section headers, in order, with their "Current: …" text when there is one.
    QStringList sectionTitles() const;
    bool hasOrphanSection() const { return m_orphanSection != nullptr; }

    // The sentence of the last refused edit while its alert is up.
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    QMessageBox *errorAlert() const { return m_alert; }
    void showError(const QString &sentence);
    void dismissError();

    // Rebuilds the sections when the lists changed shape, else hands each row its desktop.
    void sync();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void scheduleSync();
    void rebuild();
    void applyHighlight();
    void scrollToFocus();

    DesktopCatalog &m_catalog;
    SettingsRouter &m_router;
    GlobalShortcuts *m_shortcuts;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_orphanSection = nullptr;
    QList<QLabel *> m_headers;
    QStringList m_shape;
    std::optional<QString> m_errorMessage;
    QMessageBox *m_alert = nullptr;
    bool m_syncPending = false;
};

} // namespace vorlune::app
