#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace vorlune {

// One desktop of the window manager with the name pagers and panels show for it.
struct NamedDesktop {
    QString uuid; // the desktop's stable identity
    QString name;
    // Whether the names hold an entry at this place, empty or not: an empty entry
    // shows as a blank in pagers, no entry as the window manager's own default.
    bool listed = true;

    bool operator==(const NamedDesktop &) const = default;
};

// The desktop names every pager, panel and the window manager's own switcher
// read, with the identity of each desktop, in desktop order.
class DesktopNamesProperty {
public:
    virtual ~DesktopNamesProperty() = default;

    // Exactly one entry per desktop, read afresh; absent without a window manager.
    virtual std::optional<QList<NamedDesktop>> read() = 0;
    // The names in desktop order, the list ending where they do; none at all
    // removes the names.
    virtual bool write(const QStringList &names) = 0;
    // The window manager's own names by desktop identity (an empty name: it had
    // none; none: its names held no entry for the desktop), kept where a later run
    // finds them, so that they can be put back even after a crash; no entries: forget.
    virtual QHash<QString, std::optional<QString>> keptOwnNames() { return {}; }
    virtual void keepOwnNames(const QHash<QString, std::optional<QString>> &) {}
};

} // namespace vorlune
