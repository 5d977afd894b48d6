#include "core/tracking/ReportCalendar.h"

#include <QLocale>

namespace vorlune {

ReportCalendar ReportCalendar::current()
{
    ReportCalendar calendar;
    calendar.firstDayOfWeek = QLocale::system().firstDayOfWeek();
    // Locales that begin the week on Monday count weeks as ISO 8601 does; the others count
    // the week of 1 January as week 1.
    calendar.minimumDaysInFirstWeek = calendar.firstDayOfWeek == Qt::Monday ? 4 : 1;
    return calendar;
}

QDate ReportCalendar::startOfWeek(QDate date) const
{
    const int back = (date.dayOfWeek() - int(firstDayOfWeek) + 7) % 7;
    return date.addDays(-back);
}

ReportCalendar::Week ReportCalendar::weekOfYear(QDate date) const
{
    const QDate first = startOfWeek(date);
    const QDate last = first.addDays(6);
    if (last.year() != first.year() && last.day() >= minimumDaysInFirstWeek)
        return {last.year(), 1};
    const int year = first.year();
    const QDate januaryFirst(year, 1, 1);
    QDate weekOne = startOfWeek(januaryFirst);
    if (weekOne.daysTo(januaryFirst) > 7 - minimumDaysInFirstWeek)
        weekOne = weekOne.addDays(7);
    return {year, int(weekOne.daysTo(first) / 7) + 1};
}

} // namespace vorlune
