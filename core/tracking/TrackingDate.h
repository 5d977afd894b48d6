#pragma once

#include <QByteArray>
#include <QDateTime>
#include <optional>
#include <string_view>

namespace vorlune {

// Dates in tracking.sqlite are UTC texts "yyyy-MM-dd HH:mm:ss.SSS", so that SQL compares
// them as texts in chronological order. Written and read by hand: the usage report reads
// hundreds of thousands of them.
namespace TrackingDate {

// Milliseconds are kept; anything finer is cut.
QByteArray text(const QDateTime &date);
// Also takes the form without fraction that SQLite's datetime() gives.
std::optional<QDateTime> parse(std::string_view text);

} // namespace TrackingDate
} // namespace vorlune
