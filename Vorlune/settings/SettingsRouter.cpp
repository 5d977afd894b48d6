/*
 * Keeps the chosen tab and focus key, storing before announcing and staying silent when nothing
 * changes, which ends loops between listeners.
 */
#include "Vorlune/settings/SettingsRouter.h"

namespace vorlune::app {

void SettingsRouter::setTab(SettingsTab tab)
{
    if (m_tab == tab)
        return;
    m_tab = tab;
    emit tabChanged(tab);
}

void SettingsRouter::setFocusKey(const std::optional<QString> &key)
{
    if (m_focusKey == key)
        return;
    m_focusKey = key;
    emit focusKeyChanged(key);
}

} // namespace vorlune::app

#include "moc_SettingsRouter.cpp"
