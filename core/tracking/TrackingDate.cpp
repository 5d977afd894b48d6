/*
 * Converts between dates and fixed-width UTC text, using std::chrono calendar arithmetic for years
 * 0 to 9999. text() fills each field at a fixed offset with putDigits(), and parse() reads the
 * same offsets back through digits(), so a change of layout has to be made in both.
 */
#include "core/tracking/TrackingDate.h"

#include <chrono>

namespace vorlune::TrackingDate {

namespace {

using namespace std::chrono;

// Fills from the right, so 7 in width 2 becomes "07"; a value must not be negative, and digits
// beyond the width are lost.
void putDigits(char *out, long long value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
}

std::optional<int> digits(std::string_view text, size_t at, size_t count)
{
    if (at + count > text.size())
        return std::nullopt;
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

QByteArray text(const QDateTime &date)
{
    const sys_time<milliseconds> time{milliseconds(date.toMSecsSinceEpoch())};
    // Rounds down, not toward zero, so that times before 1970 keep a positive time of day: -1 ms
    // gives 1969-12-31 and 23:59:59.999.
    const auto day = floor<days>(time);
    const year_month_day ymd{day};
    const hh_mm_ss hms{time - day};
    QByteArray out(23, '0');
    char *p = out.data();
    const int y = int(ymd.year());
    // The 23-character layout has room for just four year digits.
    if (y < 0 || y > 9999)
        return QByteArray(date.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1());
    putDigits(p, y, 4);
    p[4] = '-';
    putDigits(p + 5, unsigned(ymd.month()), 2);
    p[7] = '-';
    putDigits(p + 8, unsigned(ymd.day()), 2);
    p[10] = ' ';
    putDigits(p + 11, hms.hours().count(), 2);
    p[13] = ':';
    putDigits(p + 14, hms.minutes().count(), 2);
    p[16] = ':';
    putDigits(p + 17, hms.seconds().count(), 2);
    p[19] = '.';
    putDigits(p + 20, hms.subseconds().count(), 3);
    return out;
}

std::optional<QDateTime> parse(std::string_view text)
{
    // Checking the length first keeps the separator lookups below in bounds.
    if (text.size() != 19 && text.size() != 23)
        return std::nullopt;
    if (text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const auto y = digits(text, 0, 4), mo = digits(text, 5, 2), d = digits(text, 8, 2);
    const auto h = digits(text, 11, 2), mi = digits(text, 14, 2), s = digits(text, 17, 2);
    if (!y || !mo || !d || !h || !mi || !s)
        return std::nullopt;
    int ms = 0;
    if (text.size() == 23) {
        const auto fraction = digits(text, 20, 3);
        if (text[19] != '.' || !fraction)
            return std::nullopt;
        ms = *fraction;
    }
    const year_month_day ymd{year(*y), month(unsigned(*mo)), day(unsigned(*d))};
    // 2023-02-29 passes the digit checks and is refused here by ok(); a leap second written as :60
    // is refused too.
    if (!ymd.ok() || *h > 23 || *mi > 59 || *s > 59)
        return std::nullopt;
    const auto time = sys_days(ymd) + hours(*h) + minutes(*mi) + seconds(*s) + milliseconds(ms);
    return QDateTime::fromMSecsSinceEpoch(time.time_since_epoch().count(), Qt::UTC);
}

} // namespace vorlune::TrackingDate
