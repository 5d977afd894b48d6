#pragma once

#include "Vorlune/settings/LinkedPairingSection.h"
#include "Vorlune/widgets/QueuedRefresh.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace vorlune {
class DesktopCatalog;
}

namespace vorlune::app {

class AppSettings;
class DisplayLinkSection;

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
    DesktopsPane(DesktopCatalog &catalog, SettingsRouter &router, GlobalShortcuts *shortcuts, Alerts &alerts,
                 QWidget *parent = nullptr);
    ~DesktopsPane() override;

    // After an orphan's name went to a present desktop: what else the old key held
    // (its note, its automations) follows it. Set by the owner.
    std::function<void(const QString &fromKey, const QString &toKey)> onOrphanReattached;

    QList<DesktopRow *> desktopRows() const;
    QList<OrphanRow *> orphanRows() const;
    DesktopRow *rowForKey(const QString &key) const;
    // Section headers, in order, with their "Current: …" text when there is one.
    QStringList sectionTitles() const;
    bool hasOrphanSection() const { return m_orphanSection != nullptr; }

    // The sentence of the last refused edit while its alert is up.
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    // Empty where the alerts show nothing on screen.
    QWidget *errorAlert() const { return m_alert; }
    void showError(const QString &sentence);
    void dismissError();

    // Rebuilds the sections when the lists changed shape, else hands each row its desktop.
    void sync();

    // Offers the sections that link displays, reading and writing the link mode in
    // `settings`; without it they are left out.
    void setLinking(AppSettings *settings, LinkWithNewDesktop linkWithNewDesktop);
    DisplayLinkSection *displayLinkSection() const { return m_displayLink; }
    LinkedPairingSection *linkedPairingSection() const { return m_pairing; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void scheduleSync();
    void rebuild();
    bool showsDisplayLinking() const;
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
    Alerts &m_alerts;
    QPointer<QWidget> m_alert;
    QueuedRefresh m_refresh{*this, [this] { sync(); }};
    bool m_rebuildWaiting = false;
    AppSettings *m_settings = nullptr;
    LinkWithNewDesktop m_linkWithNewDesktop;
    DisplayLinkSection *m_displayLink = nullptr;
    LinkedPairingSection *m_pairing = nullptr;
};

} // namespace vorlune::app
