#pragma once

#include "core/catalog/DesktopBelongings.h"
#include "core/catalog/DesktopLinks.h"
#include "core/catalog/DisplayDesktops.h"
#include "core/catalog/DisplayLinkMode.h"
#include "core/catalog/LinkError.h"
#include "core/catalog/NameStoreFile.h"
#include "core/catalog/NameError.h"
#include "core/catalog/Orphan.h"
#include "core/common/Clock.h"
#include "core/spaces/SpaceKitError.h"
#include "core/spaces/SpaceSnapshot.h"

#include <QCollator>
#include <QHash>
#include <QList>
#include <QSet>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace vorlune {

class NameStore;
class SpaceProvider;
class SystemEvents;

// The present desktops of one stored link group.
struct LiveLinkGroup {
    QString id;
    QList<Desktop> desktops;

    bool operator==(const LiveLinkGroup &) const = default;
};

// The observable list of named desktops per display: the window manager's
// desktops joined with the names the user stored. Every view, shortcut and
// command reads it; every edit of names, orders and links goes through it.
// Main thread only.
class DesktopCatalog : public QObject {
    Q_OBJECT
public:
    // Refreshes once before it returns. `clock` gives the dates of last-seen places
    // and of link pruning; the system clock when none is given.
    DesktopCatalog(SpaceProvider &provider, NameStore &store, DisplayLinkMode linkMode,
                   std::shared_ptr<Clock> clock = nullptr, QObject *parent = nullptr);
    // `belongings` is told before the first refresh, which may re-attach desktops already.
    DesktopCatalog(SpaceProvider &provider, NameStore &store, DesktopBelongings &belongings,
                   DisplayLinkMode linkMode, std::shared_ptr<Clock> clock = nullptr, QObject *parent = nullptr);
    ~DesktopCatalog() override;

    // ---- published state; each has a signal of the same name + "Changed" ----
    const QList<DisplayDesktops> &displays() const { return m_displays; }
    // The name a display goes by: its section's, else the one the provider knows;
    // none for a display neither knows. Callers add the word that fits their text.
    std::optional<QString> displayNameForUuid(const QString &uuid) const;
    const QList<Orphan> &orphans() const { return m_orphans; }
    const std::optional<SpaceSnapshot> &snapshot() const { return m_snapshot; }
    const std::optional<SpaceKitError> &lastError() const { return m_lastError; }
    int refreshCount() const { return m_refreshCount; }
    // How often the sections were built again from a snapshot; a refresh that finds
    // only other current desktops (a switch) updates them in place instead.
    int rebuildCount() const { return m_rebuildCount; }
    int activeLinkCount() const { return m_activeLinkCount; }

    DisplayLinkMode linkMode() const { return m_linkMode; }
    // A different mode rebuilds from the snapshot held; the same mode does nothing.
    void setLinkMode(DisplayLinkMode mode);

    // Set by the owner after construction.
    std::function<void(const SpaceSnapshot &)> onRefresh;
    std::function<void(const QString &key)> onRenamed;
    // How long after a wake the desktops are read again, once the window manager has settled.
    std::chrono::milliseconds wakeDelay{1000};

    // ---- labels of unnamed desktops ----
    // The window manager's own names by desktop identity, never one Vorlune wrote.
    // While "named only" is off an unnamed desktop is called by its own name where
    // it has one; otherwise by "Desktop" and its position. Each takes effect at once.
    void setWindowManagerNames(const QHash<QString, QString> &namesByUuid);
    void setLabelsNamedOnly(bool on);
    bool labelsNamedOnly() const { return m_labelsNamedOnly; }

    // ---- refresh and rebuild ----
    void refresh();
    // Recomputes the sections and orphans from a snapshot and the stored names,
    // without reading a new snapshot.
    void rebuildFrom(const SpaceSnapshot &snapshot);

    // ---- observation ----
    void startObserving(SystemEvents &events);
    void stopObserving();
    // One timer serves every owner that wants it: it runs while any owner has it
    // on, at the shortest interval asked for.
    void startPeriodicRefresh(bool on, std::chrono::milliseconds every, const QString &owner);
    bool isPeriodicRefreshRunning() const { return m_refreshTimer.isActive(); }
    std::chrono::milliseconds periodicRefreshInterval() const { return m_refreshTimer.intervalAsDuration(); }

    // ---- queries ----
    QList<Desktop> allDesktops() const;
    std::optional<Desktop> desktopForKey(const QString &key) const;
    // A live link key gives one desktop per linked display.
    QList<Desktop> desktopsWithKey(const QString &key) const;
    QList<Desktop> uniqueDesktops() const;
    // With links active, each linked desktop only in the first section holding it.
    QList<DisplayDesktops> uniqueDisplays() const;
    bool hasActiveLinks() const { return m_activeLinkCount >= 1; }
    QString sectionTitleFor(const DisplayDesktops &section) const;
    bool hasStoredLinks() const;
    bool canLinkDisplays() const;
    QList<std::pair<DisplayDesktops, int>> userDesktopCountsPerDisplay() const;
    // Display UUIDs compare ignoring case.
    std::optional<Desktop> currentDesktopOnDisplay(const QString &displayUuid) const;
    QList<Desktop> desktopsOnDisplay(const QString &displayUuid) const;
    // An ordinary desktop that is not the last ordinary one of its display.
    bool isDeletable(const Desktop &desktop) const;
    // On the menu-bar display, else on the first display.
    std::optional<Desktop> currentDesktop() const;

    // ---- edits ----
    // Aliases, an icon, a colour or dimming of a present desktop without a record
    // are kept in a record with a blank name, so the desktop keeps its label.
    std::expected<void, NameError> rename(const QString &key, const QString &name);
    std::expected<void, NameError> setAliases(const QStringList &aliases, const QString &key);
    void setIcon(const std::optional<QString> &icon, const QString &key);
    void setColor(const std::optional<QString> &color, const QString &key);
    void setDimmed(bool dimmed, const QString &key);
    // Removes the record only: the desktop stays, and keeps its shortcut, note and automations.
    void forgetKey(const QString &key);
    // The desktop is gone for good: everything kept under its key goes (see DesktopBelongings).
    void forgetDesktop(const QString &key);
    DesktopBelongings &belongings() { return *m_belongings; }
    // Stores a blank-named record for a present desktop that has none; false when
    // the key is neither stored nor present.
    bool ensureRecordOfPresent(const QString &key);
    // Gives an orphan's whole record to a present desktop.
    std::expected<void, NameError> reattachOrphan(const QString &orphanKey, const QString &key);
    // No two named desktops of one display may answer to the same name.
    std::expected<void, NameError> checkDuplicateOnDisplayName(const QString &name, const QStringList &aliases,
                                                               const QString &key) const;
    bool hasSpaceRecordOf(const Desktop &desktop) const;
    // What the desktop is called by itself, leaving any link aside.
    QString spaceNameOf(const Desktop &desktop) const;
    QList<LiveLinkGroup> linkGroups() const;

    // ---- links ----
    DesktopLinks &links() { return m_links; }
    const DesktopLinks &links() const { return m_links; }

    // ---- order ----
    void saveOrder(const QStringList &keys, const QString &displayUuid);
    // How the other display's desktops follow a reordered one; none when nothing changes.
    std::optional<QStringList> alignLinkedOrderFrom(const QString &sourceUuid, const QString &followerUuid) const;

signals:
    void snapshotChanged();
    void lastErrorChanged();
    void displaysChanged();
    void activeLinkCountChanged();
    void orphansChanged();
    void refreshCountChanged();

private:
    DesktopCatalog(SpaceProvider &provider, NameStore &store, std::unique_ptr<DesktopBelongings> own,
                   DesktopBelongings *belongings, DisplayLinkMode linkMode, std::shared_ptr<Clock> clock,
                   QObject *parent);
    void reattachByPositionIn(const SpaceSnapshot &snapshot);
    // Another desktop of the display already answers to the record's name.
    bool isNameCarriedOnDisplay(const DesktopRecord &record, const DisplaySpaces &display,
                                const SpaceSnapshot &snapshot);
    // Without rebuilding; false when the key is neither stored nor present.
    bool storeBlankRecord(const QString &key);
    void rebuildIfPossible();
    // Marks the current desktops of `snapshot` in the sections when nothing else
    // differs from what they were built from; false when they must be rebuilt.
    bool followCurrentDesktops(const SpaceSnapshot &snapshot);
    // Gives each unnamed desktop the window manager's name it is to be called by;
    // true when any changed.
    bool applyWindowManagerNames(QList<DisplayDesktops> &sections) const;
    void relabel();
    QDateTime now() const;
    QDateTime preciseNow() const;
    std::optional<DesktopRecord> ownRecordOf(const Desktop &desktop) const;
    void restartRefreshTimer();

    SpaceProvider &m_provider;
    NameStore &m_store;
    std::unique_ptr<DesktopBelongings> m_ownBelongings; // without an owner's
    DesktopBelongings *m_belongings;
    DisplayLinkMode m_linkMode;
    std::shared_ptr<Clock> m_clock;
    DesktopLinks m_links;

    QList<DisplayDesktops> m_displays;
    QList<Orphan> m_orphans;
    QHash<QString, QString> m_windowManagerNames;
    bool m_labelsNamedOnly = true;
    std::optional<SpaceSnapshot> m_snapshot;
    std::optional<SpaceKitError> m_lastError;
    int m_refreshCount = 0;
    int m_rebuildCount = 0;

    // What the sections were last built from.
    struct Built {
        SpaceSnapshot snapshot;
        NameStoreFile stored;
        QStringList displayNames;
        QSet<QString> ownKeys;
        QSet<QString> liveDisplays;
    };
    std::optional<Built> m_built;
    int m_activeLinkCount = 0;

    QList<QMetaObject::Connection> m_observers;
    QTimer m_refreshTimer;
    QHash<QString, std::chrono::milliseconds> m_refreshOwners;
    QCollator m_collator;
};

} // namespace vorlune
