#pragma once

#include "Vorlune/settings/SettingsTab.h"

#include <QObject>
#include <QString>
#include <optional>

namespace vorlune::app {

// Which pane the settings window shows and which desktop the Desktops pane brings
// into view. The router outlives the window (SettingsHost), so the last pane stays chosen.
class SettingsRouter : public QObject {
    Q_OBJECT
public:
    SettingsTab tab() const { return m_tab; }
    void setTab(SettingsTab tab);
    const std::optional<QString> &focusKey() const { return m_focusKey; }
    void setFocusKey(const std::optional<QString> &key);

signals:
    void tabChanged(vorlune::app::SettingsTab tab);
    void focusKeyChanged(const std::optional<QString> &key);

private:
    SettingsTab m_tab = SettingsTab::desktops;
    std::optional<QString> m_focusKey;
};

} // namespace vorlune::app
