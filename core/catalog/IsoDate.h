#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace vorlune::isodate {

// "2026-03-02T08:05:09Z": UTC, whole seconds, as "desktops.json" stores dates.
QString text(const QDateTime &date);
// The internet date-time form without fractional seconds; "Z" or a numeric offset.
std::optional<QDateTime> fromText(const QString &text);
// The date as the file will hold it, so what is read back compares equal.
QDateTime wholeSeconds(const QDateTime &date);
QDateTime nowWholeSeconds();

} // namespace vorlune::isodate
