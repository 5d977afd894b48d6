#pragma once

#include "core/common/StoredFile.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <expected>
#include <functional>
#include <optional>

namespace vorlune {

// The stable identity of one desktop of the window manager, which itself knows
// desktops only by position.
struct DesktopIdentity {
    QString uuid;   // upper-case, no braces
    quint64 id = 0; // never 0, never reused

    bool operator==(const DesktopIdentity &) const = default;
};

struct LoadedDesktopIdentities;

// Identities in desktop order, and the next id to hand out. Kept on the root
// window for every program of the X session and mirrored to a file so it
// outlives the X session.
struct DesktopIdentityList {
    QList<DesktopIdentity> desktops;
    // Ids are counted up from 1; should the count ever pass the 32-bit range
    // (only damage or another program on the root window can take it there),
    // they are counted down from the top, skipping ids in use, and still never
    // handed out twice.
    quint64 nextId = 1;
    quint64 nextDownwardId = 0; // 0: counting up has not run out

    static constexpr quint32 maximumId = 0xFFFFFFFFu; // ids travel as 32-bit X cardinals
    static inline const QString fileName = QStringLiteral("desktop-identities.json");

    // The identities for `count` desktops: those on the root window (or, when it
    // has none, those of the mirror), cut or extended at the end. Damaged entries
    // and everything after them count as missing.
    // `removed` (positions in `onRoot`) and `inserted` (positions in the result)
    // say where the window manager took desktops out or put new ones in, when
    // that is known.
    static DesktopIdentityList reconciled(const QList<DesktopIdentity> &onRoot, const DesktopIdentityList &mirror,
                                          int count, const std::function<QString()> &newUuid,
                                          const QList<int> &removed = {}, const QList<int> &inserted = {});
    // Position i takes the identity at order[i]; absent when the order names an
    // index outside the list or one index twice.
    std::optional<DesktopIdentityList> permuted(const QList<int> &order) const;

    // The next id not in `inUse`, counted up or, once that has run out, down.
    quint64 takeId(const QSet<quint64> &inUse);

    static QString makeUuid();
    // Pairs the two root-window lists; they must have the same length to pair.
    static QList<DesktopIdentity> fromRootLists(const QStringList &uuids, const QList<quint64> &ids);

    bool operator==(const DesktopIdentityList &) const = default;
    QJsonObject toJson() const;
    static std::optional<DesktopIdentityList> fromJson(const QJsonObject &json);

    // A damaged file is set aside, stamped with `now`.
    static LoadedDesktopIdentities load(const QString &path, const QDateTime &now);
    std::expected<void, storedfile::Failure> save(const QString &path) const;
};

// What DesktopIdentityList::load found.
struct LoadedDesktopIdentities {
    std::optional<DesktopIdentityList> list; // absent without a usable file
    // Why the file was set aside or left alone; absent when it was fine or missing.
    std::optional<storedfile::Problem> problem;
    // A link, folder or unreadable file is left as it is and never replaced.
    bool mayWrite = true;
};

} // namespace vorlune
