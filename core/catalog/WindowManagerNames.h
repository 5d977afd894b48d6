#pragma once

#include "core/spaces/DesktopNamesKeeper.h"
#include "core/spaces/DesktopNamesProperty.h"
#include "core/spaces/DesktopNumbering.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace vorlune {

class DesktopCatalog;
class DesktopNamesProperty;

// Shows the catalog's names wherever the window manager's desktop names are
// read (pagers, panels, the window manager's own switcher), while it is on.
// Desktops without a stored name keep the window manager's own name; when every
// desktop is to be named, one the window manager has no name for shows its label.
// Off, it puts the window manager's names back. On or off, it tells the catalog
// the window manager's own names, which unnamed desktops may be called by.
//
// It is the one writer of those names: every write (a rename, an add, a delete,
// a move, a count changed by another program, labels turned off, quitting) goes
// through namesToWrite() and writeNames(). A window manager's name that numbers
// its desktop's place ("desktop 3" on the third) is that place's: wherever the
// desktop goes, it is given the number of its new place. A desktop the window
// manager has no name for is never written an empty name, which pagers show as
// a blank: it gets the window manager's numbering, or the list ends before it,
// or (with named desktops after it and no numbering known) its label. Put back,
// the names are the window manager's own, the property removed where it had none.
// A desktop its names held no entry for when Vorlune took them over (or while
// Vorlune was off) gets none back where the list can end before it, so the list
// is as long as it was, also after a run that ended abruptly; a desktop that came
// while Vorlune wrote the names keeps the numbering it was shown.
//
// Another program may write the names too. A name it writes for a desktop that
// Vorlune does not name simply stands, and becomes that desktop's own name. A
// name it writes over one of Vorlune's is taken as the name to put back later,
// and Vorlune writes its own again; when that happens `maximumRewrites` times in
// a row with no change of Vorlune's names in between, the other program's names
// stay until Vorlune's names change. So two writers never loop. Main thread only.
class WindowManagerNames : public QObject, public DesktopNamesKeeper {
    Q_OBJECT
public:
    WindowManagerNames(DesktopCatalog &catalog, DesktopNamesProperty &property, QObject *parent = nullptr);
    ~WindowManagerNames() override;

    bool isEnabled() const { return m_enabled; }
    // On: writes the names now; off: puts the window manager's names back.
    void setEnabled(bool on);
    // On: only desktops with a stored record get Vorlune's name. Off: the others are
    // called by the window manager's own name wherever Vorlune shows them, and one
    // the window manager has no name for gets its label here too.
    void setNamedOnly(bool on);
    // The window manager's names or its desktops changed: call on every change
    // of the names property, the desktop count or the identities.
    void propertyChanged();
    // Puts the window manager's names back and stops writing; for quitting.
    void restore();
    // Vorlune moved or deleted desktops: writes each name at its desktop's new
    // place, from what is known of each desktop, before anything is read again.
    void desktopsReordered(const QList<int> &order) override;
    // Vorlune's add or delete is published: writes each desktop's name again.
    void desktopCountChanged() override;
    // While off: puts back the names an earlier run left on desktops that still
    // show Vorlune's name, as after a crash; for starting.
    void putBackLeftNames();

    // Each name as Vorlune would show it, by desktop identity; absent keeps the
    // window manager's own.
    QHash<QString, QString> wantedNames() const;
    bool isYielding() const { return m_yielding; }

    static constexpr int maximumRewrites = 3;
    // A line for the system log.
    std::function<void(const QString &)> log;

private:
    // A read of the names is due: they, or what Vorlune would write, may have changed.
    void scheduleSync();
    // Only a change of the desktops or their names makes a read due: a switch does not.
    void catalogChanged();
    // Each desktop's identity and name, in order: what the names written follow.
    QStringList catalogNames() const;
    void sync();
    void keepOwnNames();
    // While off: takes the names shown as the window manager's.
    void learnOwnNames();
    // Tells the catalog the window manager's own names.
    void shareOwnNames();
    std::optional<QString> ownNameOf(const QString &uuid) const;
    // The window manager's name of the desktop when it stands at `place`.
    std::optional<QString> ownNameAt(const QString &uuid, std::optional<int> place) const;
    // Takes `name` as the window manager's name of the desktop, read at `place`;
    // not `listed`: its names held no entry for the desktop.
    void learnOwnName(const QString &uuid, const std::optional<QString> &name, int place, bool listed);
    // A desktop seen for the first time, reading `name` at `place`: a name that
    // some program left on its place, one of a desktop that has gone, is not its own.
    void learnFirstOwnName(const QString &uuid, const QString &name, int place, bool listed,
                           const QList<NamedDesktop> &present);
    // Takes the places of `present` and the numbering its names of the window
    // manager's follow (those `isOurs` leaves).
    void readPlaces(const QList<NamedDesktop> &present, const std::function<bool(const NamedDesktop &)> &isOurs);
    bool isVorluneName(const QString &name, const QHash<QString, QString> &wanted) const;
    // The names to write for `names`, one per desktop in order (none: it has no
    // name of its own); none is empty.
    QStringList namesToWrite(const QList<std::optional<QString>> &names) const;
    // The same for putting the names back: the list ends before the last desktops
    // of `desktops` that `unlisted` holds and that have no name.
    QStringList namesToPutBack(QList<std::optional<QString>> names, const QList<NamedDesktop> &desktops,
                               const QSet<QString> &unlisted) const;
    // What a desktop without a name of the window manager's is written at `place`:
    // the window manager's numbering, or, where none is known, its label.
    QString nameWithoutOwnAt(int place) const;
    // Writes `written` unless the names read as `shown` already show it exactly.
    void writeNames(const QStringList &written, const std::optional<QList<NamedDesktop>> &shown);
    // Writes each of `uuids`' names, in that order, from what is known of them.
    void writeFollowing(const QStringList &uuids, const std::optional<QList<NamedDesktop>> &shown);
    // Whether writing `written` changes what the desktops show.
    static bool differs(const QStringList &written, const QList<NamedDesktop> &present);

    DesktopCatalog &m_catalog;
    DesktopNamesProperty &m_property;
    bool m_enabled = false;
    bool m_syncQueued = false;
    bool m_yielding = false;
    int m_rewrites = 0;
    // The window manager's name of each desktop, by identity; none: it had none.
    QHash<QString, std::optional<QString>> m_ownNames;
    // Of those, the names that number their place, by identity: they follow the place.
    QHash<QString, DesktopNumbering> m_numberedOwnNames;
    // Of those without a name, the desktops the names held no entry for.
    QSet<QString> m_unlisted;
    std::optional<DesktopNumbering> m_numbering; // the window manager's, once seen
    QHash<QString, int> m_places;                // each desktop's place at the last read
    QSet<QString> m_ourNames;               // every name Vorlune wrote in this run
    QHash<QString, QString> m_written;      // what Vorlune wrote last, by identity
    QHash<QString, QString> m_lastWanted;   // Vorlune's names at the last sync
    QStringList m_readFor;                  // catalogNames() at the last read
    // As last handed to the property to keep.
    QHash<QString, std::optional<QString>> m_keptOwnNames;
};

} // namespace vorlune
