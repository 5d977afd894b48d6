#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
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

// Identities in desktop order, and the next id to hand out. Kept on the root
// window for every program of the X session and mirrored to a file so it
// outlives the X session.
struct DesktopIdentityList {
    QList<DesktopIdentity> desktops;
    quint64 nextId = 1;

    static constexpr quint32 maximumId = 0xFFFFFFFFu; // ids travel as 32-bit X cardinals
    static inline const QString fileName = QStringLiteral("desktop-identities.json");

    // The identities for `count` desktops: those on the root window (or, when it
    // has none, those of the mirror), cut or extended at the end. Damaged entries
    // and everything after them count as missing.
    static DesktopIdentityList reconciled(const QList<DesktopIdentity> &onRoot, const DesktopIdentityList &mirror,
                                          int count, const std::function<QString()> &newUuid);
    // Position i takes the identity at order[i]; absent when the order names an
    // index outside the list or one index twice.
    std::optional<DesktopIdentityList> permuted(const QList<int> &order) const;

    static QString makeUuid();
    // Pairs the two root-window lists; they must have the same length to pair.
    static QList<DesktopIdentity> fromRootLists(const QStringList &uuids, const QList<quint64> &ids);

    bool operator==(const DesktopIdentityList &) const = default;
    QJsonObject toJson() const;
    static std::optional<DesktopIdentityList> fromJson(const QJsonObject &json);

    static std::optional<DesktopIdentityList> load(const QString &path);
    bool save(const QString &path) const;
};

} // namespace vorlune
