#pragma once

#include "core/catalog/Orphan.h"

#include <QWidget>
#include <functional>

class QLabel;
class QMenu;
class QToolButton;

namespace vorlune {
class DesktopCatalog;
struct Desktop;
}

namespace vorlune::app {

class GlobalShortcuts;

// "Last seen on Studio, position 3"; none without a last-seen place.
std::optional<QString> lastSeenText(const DesktopRecord &record);

// A stored name whose desktop is not present now, with the two ways out: give it
// to a present desktop that has no name, or delete it.
class OrphanRow : public QWidget {
    Q_OBJECT
public:
    OrphanRow(Orphan orphan, DesktopCatalog &catalog, GlobalShortcuts *shortcuts,
              std::function<void(const QString &)> onError, QWidget *parent = nullptr);

    const Orphan &orphan() const { return m_orphan; }
    QLabel *nameLabel() const { return m_name; }
    // Absent without a last-seen place.
    QLabel *lastSeenLabel() const { return m_lastSeen; }
    QToolButton *assignButton() const { return m_assign; }
    QToolButton *deleteButton() const { return m_delete; }
    // The menu as it is offered now: one section per display, unnamed desktops only.
    QMenu *assignMenu();

    void assignTo(const Desktop &desktop);
    void remove();

private:
    Orphan m_orphan;
    DesktopCatalog &m_catalog;
    GlobalShortcuts *m_shortcuts;
    std::function<void(const QString &)> m_onError;
    QLabel *m_name = nullptr;
    QLabel *m_lastSeen = nullptr;
    QToolButton *m_assign = nullptr;
    QToolButton *m_delete = nullptr;
    QMenu *m_menu = nullptr;
};

} // namespace vorlune::app
