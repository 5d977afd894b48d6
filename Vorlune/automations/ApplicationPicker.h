#pragma once

#include "core/automations/DesktopEntry.h"

#include <QDialog>
#include <optional>

class QLineEdit;
class QListWidget;

namespace vorlune::app {

// Lets the user pick one of the applications installed on this computer, by name and
// icon, narrowing the list as they type.
class ApplicationPicker : public QDialog {
    Q_OBJECT
public:
    ApplicationPicker(QList<DesktopEntry> applications, QWidget *parent = nullptr);

    // The installed applications; nothing when the user cancels.
    static std::optional<DesktopEntry> choose(QWidget *parent);

    QLineEdit *searchField() const { return m_search; }
    QListWidget *list() const { return m_list; }
    // The entry of the highlighted row, if one is shown and highlighted.
    std::optional<DesktopEntry> selected() const;

private:
    void filter(const QString &text);

    QList<DesktopEntry> m_applications;
    QLineEdit *m_search = nullptr;
    QListWidget *m_list = nullptr;
};

} // namespace vorlune::app
