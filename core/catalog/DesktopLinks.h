#pragma once

#include "core/catalog/DesktopRecord.h"
#include "core/catalog/LinkError.h"
#include "core/catalog/Desktop.h"

#include <QMap>
#include <QString>
#include <expected>
#include <functional>
#include <optional>

namespace vorlune {

class Clock;
class DesktopCatalog;
class NameStore;

// The links between desktops of different displays: making and breaking them, and
// finding and linking same-named desktops. Reads the desktops from the catalog and
// keeps the link groups in the store; the catalog rebuilds its sections after a change.
// Main thread only.
class DesktopLinks {
public:
    DesktopLinks(const DesktopCatalog &catalog, NameStore &store, const Clock &clock);

    // Set by the owner after construction.
    std::function<void(const QString &linkKey, const QString &spaceKey)> onLinked;
    // Told after a link was made or broken, for the desktops to be read again.
    std::function<void()> onChanged;

    std::optional<Desktop> linkPartnerOf(const Desktop &desktop, const QString &displayUuid) const;
    // Returns the new link key.
    std::expected<QString, LinkError> link(const Desktop &first, const QString &partnerSpaceKey,
                                           const QString &partnerDisplayUuid);
    void unlinkLinkId(const QString &linkId, const QString &displayUuid);
    void detachFromLinks(const QString &spaceKey);
    std::optional<Desktop> unlinkedDesktopNamed(const QString &name, const QString &displayUuid) const;
    int sameNameLinkCount() const;
    int linkSameNamedDesktops();

private:
    bool isSameNameCandidate(const Desktop &desktop, const QMap<QString, DesktopRecord> &records) const;
    void changed();

    const DesktopCatalog &m_catalog;
    NameStore &m_store;
    const Clock &m_clock;
};

} // namespace vorlune
