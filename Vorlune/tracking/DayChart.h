#pragma once

#include <QColor>
#include <QList>
#include <QStringList>

class QWidget;

namespace vorlune::app {

// The tracking pane's bar chart of active and idle time. Qt Charts, with the OpenGL
// libraries it pulls in, would slow every start for a pane few open, so the chart
// comes with a small module loaded the first time the pane is built, and is reached
// through this table.
struct DayChart {
    // An empty chart view.
    QWidget *(*make)(QWidget *parent);
    // Bars of `active` and `idle` seconds, one per category, in minutes under two
    // hours and in hours from there; the categories' labels show only while each fits.
    void (*show)(QWidget *view, const QString &title, const QStringList &categories, const QList<double> &active,
                 const QList<double> &idle, const QColor &accent);

    // The table, the module loaded at the first call; none when the module or one
    // of its libraries cannot be loaded.
    static const DayChart *get();
};

} // namespace vorlune::app
