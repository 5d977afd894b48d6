#pragma once

#include <QHashFunctions>
#include <QString>
#include <optional>

namespace vorlune {

// A display by its UUID text, or "Main" for the one set of desktops that all
// monitors share.
struct DisplayId {
    QString uuid;

    static inline const QString mainUuid = QStringLiteral("Main");

    static DisplayId main() { return DisplayId{mainUuid}; }
    bool isSharedMain() const { return uuid == mainUuid; }
    // Lookups of a display by UUID text ignore letter case; equality does not.
    bool matches(const QString &otherUuid) const
    {
        return uuid.compare(otherUuid, Qt::CaseInsensitive) == 0;
    }
    QString toString() const { return uuid; }

    bool operator==(const DisplayId &) const = default;
};

// A display's UUID as log lines quote it: its first eight characters, or "none".
inline QString shortUuid(const std::optional<QString> &uuid)
{
    return uuid ? uuid->left(8) : QStringLiteral("none");
}

inline size_t qHash(const DisplayId &display, size_t seed = 0) { return qHash(display.uuid, seed); }

} // namespace vorlune

template <>
struct std::hash<vorlune::DisplayId> {
    size_t operator()(const vorlune::DisplayId &display) const noexcept { return qHash(display.uuid); }
};
