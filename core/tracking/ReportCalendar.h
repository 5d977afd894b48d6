#pragma once

#include <QDate>
#include <QString>
#include <QTimeZone>

namespace vorlune {

// The calendar that cuts tracked time into days and weeks: a time zone and the local
// rules of week numbering.
struct ReportCalendar {
    QTimeZone timeZone = QTimeZone::systemTimeZone();
    Qt::DayOfWeek firstDayOfWeek = Qt::Monday;
    // Week 1 of a year is the first week with at least this many days in that year.
    int minimumDaysInFirstWeek = 4;

    bool operator==(const ReportCalendar &) const = default;

    // The user's calendar: the system time zone and the system locale's first weekday.
    static ReportCalendar current();

    // The first day of the week that holds `date`.
    QDate startOfWeek(QDate date) const;
    // The year the week holding `date` is counted in (which differs from the calendar year
    // in some days of late December and early January) and its number in that year.
    struct Week {
        int year = 0;
        int number = 0;
        bool operator==(const Week &) const = default;
    };
    Week weekOfYear(QDate date) const;
};

} // namespace vorlune
