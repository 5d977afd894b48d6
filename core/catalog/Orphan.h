#pragma once

#include "core/catalog/DesktopRecord.h"

#include <QString>

namespace vorlune {

// A stored record whose desktop is not present now.
struct Orphan {
    QString key;
    DesktopRecord record;

    const QString &id() const { return key; }
    bool operator==(const Orphan &) const = default;
};

} // namespace vorlune
