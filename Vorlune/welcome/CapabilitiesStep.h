#pragma once

#include "core/tour/Capability.h"

#include <QList>
#include <QWidget>
#include <functional>

class QLabel;

namespace vorlune::app {

class AppSettings;
class ToggleSwitch;

// The welcome window's third step. Linux asks the user for no permission, so
// each row says whether what a feature needs is here, and what to install or
// start when it is not; then the note that every screen shows the same desktops,
// and the crash-report switch. Read again each time it is refreshed.
class CapabilitiesStep : public QWidget {
    Q_OBJECT
public:
    CapabilitiesStep(AppSettings &settings, std::function<bool(Capability)> isAvailable, QWidget *parent = nullptr);

    void refresh();
    // What a row shows on its right: "Available", or what to do.
    QString statusText(Capability capability) const;
    ToggleSwitch *crashReports() const { return m_crashReports; }

    static inline const QString availableText = QStringLiteral("Available");

private:
    struct Row {
        Capability capability;
        QLabel *mark;
        QLabel *status;
    };

    AppSettings &m_settings;
    std::function<bool(Capability)> m_isAvailable;
    QList<Row> m_rows;
    ToggleSwitch *m_crashReports = nullptr;
};

} // namespace vorlune::app
