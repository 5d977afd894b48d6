/*
 * Sums usage intervals into the rows of a time report. Each sample passes the session filter, is
 * clipped to the range and is added to the entry of its desktop, or of its desktop and
 * application. A hash maps the UTF-8 key to the entry's place in a vector, so texts become
 * QStrings only for a new entry or a changed name. Reading the rows copies the entries and leaves
 * the tally as it was, so more samples may follow.
 */
#include "core/tracking/UsageRow.h"

#include <algorithm>

namespace vorlune {

namespace {

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

UsageTally::UsageTally(const QDateTime &from, const QDateTime &to, bool byApp,
                       const std::optional<QString> &sessionId, QDateTime now)
    : m_from(from.toMSecsSinceEpoch()),
      m_to(to.toMSecsSinceEpoch()),
      m_byApp(byApp),
      m_now(std::move(now))
{
    if (sessionId)
        m_sessionId = sessionId->toUtf8();
}

void UsageTally::add(const UsageSample &sample)
{
    // With a session filter set, an interval that belongs to no session is left out too.
    if (m_sessionId
        && (!sample.sessionId || std::string_view(m_sessionId->constData(), size_t(m_sessionId->size())) != *sample.sessionId))
        return;
    // With a range of 1000 to 5000, an interval from 500 to 3000 counts 2000 ms; one that ends at
    // 1000 counts nothing and creates no row.
    const qint64 start = std::max(sample.startedAt, m_from);
    const qint64 end = std::min(sample.endedAt ? *sample.endedAt : m_now.toMSecsSinceEpoch(), m_to);
    if (end <= start)
        return;

    // Built in place: most intervals fall into a row that already exists.
    m_key.truncate(0);
    m_key.append(sample.spaceKey.data(), qsizetype(sample.spaceKey.size()));
    if (m_byApp) {
        const std::string_view app = sample.appBundleId ? *sample.appBundleId
                                                        : sample.appName.value_or(std::string_view("unknown"));
        m_key.append('|');
        m_key.append(app.data(), qsizetype(app.size()));
    }
    auto found = m_indexOfKey.constFind(m_key);
    if (found == m_indexOfKey.cend()) {
        Entry entry;
        entry.row.key = QString::fromUtf8(m_key);
        entry.row.spaceKey = fromUtf8(sample.spaceKey);
        if (m_byApp) {
            if (sample.appName)
                entry.row.appName = fromUtf8(*sample.appName);
            else if (sample.appBundleId)
                entry.row.appName = fromUtf8(*sample.appBundleId);
        }
        // The size before the push is the new entry's index; an index stays valid when the vector
        // reallocates.
        found = m_indexOfKey.insert(m_key, qsizetype(m_entries.size()));
        m_entries.push_back(std::move(entry));
    }
    Entry &entry = m_entries[size_t(*found)];
    (sample.isIdle ? entry.idleMs : entry.activeMs) += end - start;
    // The row shows the name of its latest interval.
    const std::pair<qint64, qint64> from{sample.startedAt, sample.id};
    // Pairs compare by start, then by id, so a late-arriving older interval adds its time but
    // leaves the name alone.
    if (from < entry.nameFrom)
        return;
    entry.nameFrom = from;
    // The null test lets a first, empty name through, which would otherwise equal the entry's
    // initial empty bytes.
    if (std::string_view(entry.nameUtf8.constData(), size_t(entry.nameUtf8.size())) != sample.spaceName
        || entry.row.spaceName.isNull()) {
        entry.nameUtf8 = QByteArray(sample.spaceName.data(), qsizetype(sample.spaceName.size()));
        entry.row.spaceName = fromUtf8(sample.spaceName);
    }
}

std::vector<UsageRow> UsageTally::rows() const
{
    std::vector<UsageRow> rows;
    rows.reserve(m_entries.size());
    for (const Entry &entry : m_entries) {
        rows.push_back(entry.row);
        rows.back().active = double(entry.activeMs) / 1000.0;
        rows.back().idle = double(entry.idleMs) / 1000.0;
    }
    std::sort(rows.begin(), rows.end(), [](const UsageRow &a, const UsageRow &b) { return a.total() > b.total(); });
    return rows;
}

} // namespace vorlune
