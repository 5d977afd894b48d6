#pragma once

#include "core/automations/DesktopEntry.h"

#include <QDialog>
#include <memory>
#include <optional>

class QLineEdit;
class QListWidget;

namespace vorlune::app {

class ApplicationLookup;

// Lets the user pick one of the applications installed on this computer, by name and
// icon, narrowing the list as they type. Icons are read aside, as the Board reads
// them; an application shows its letter until its icon is read.
class ApplicationPicker : public QDialog {
    Q_OBJECT
public:
    ApplicationPicker(QList<DesktopEntry> applications, QWidget *parent = nullptr);
    ~ApplicationPicker() override;

    // The installed applications; nothing when the user cancels.
    static std::optional<DesktopEntry> choose(QWidget *parent);

    QLineEdit *searchField() const { return m_search; }
    QListWidget *list() const { return m_list; }
    // The entry of the highlighted row, if one is shown and highlighted.
    std::optional<DesktopEntry> selected() const;
    // Waits until the icons are read and shown (tests).
    void waitForIcons();

private:
    void filter(const QString &text);
    // Each row's icon where it is read, else its letter.
    void showIcons();

    QList<DesktopEntry> m_applications;
    std::unique_ptr<ApplicationLookup> m_icons;
    QLineEdit *m_search = nullptr;
    QListWidget *m_list = nullptr;
};

} // namespace vorlune::app
