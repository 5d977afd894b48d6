#include "Vorlune/settings/SettingsHost.h"

#include "Vorlune/widgets/WindowActivation.h"
#include "core/catalog/DesktopCatalog.h"

#include <QScreen>

namespace vorlune::app {

SettingsHost::~SettingsHost()
{
    delete m_window.data();
}

void SettingsHost::open(std::optional<SettingsTab> tab, const std::optional<QString> &focusKey)
{
    DesktopCatalog *catalog = services.catalog.data();
    if (!catalog || !services.settings)
        return;
    // A question waits in the window (a file dialog of a pane, a question it asks in
    // turn): it comes back instead, since another pane would take it away with its own.
    if (m_window && bringBackQuestionWaitingIn(*m_window))
        return;
    if (tab)
        router.setTab(*tab);
    router.setFocusKey(focusKey);

    QPointer<SettingsWindow> &window = m_window;
    if (!window) {
        window = new SettingsWindow(*services.settings, *catalog, services, router);
        // The panes hold the catalog and the services built with it: the window goes with them.
        QObject::connect(catalog, &QObject::destroyed, [w = QPointer<SettingsWindow>(window)] { delete w.data(); });
        QScreen *screen = screenUnderPointer();
        const std::optional<QRect> visible =
            screen ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt;
        window->resize(settingsContentSize(visible));
        if (const auto frame = window->storedFrame()) {
            window->setGeometry(*frame);
        } else {
            const QRect area = visible.value_or(QRect(0, 0, 1440, 900));
            QRect centred(QPoint(), window->size());
            centred.moveCenter(area.center());
            window->move(centred.topLeft());
        }
    }
    fitWindowOnScreen(*window);
    bringBack(*window);
}

} // namespace vorlune::app
