#pragma once

#include "Vorlune/state/BoardAppearance.h"

#include <QList>
#include <QString>

namespace vorlune::app {

// The rows of the Board's look, each declared once with its label, range and help,
// so the On Screen pane and the Board's gear popover show one setting one way.

struct BoardSizeRow {
    QString label;
    QString unit;
    int minimum;
    int maximum;
    int step;
    // Empty: the row has no help under it.
    QString help;
    double BoardAppearance::*field;
};

// Tile size, name size, app icon size, in that order.
const QList<BoardSizeRow> &boardSizeRows();

struct BoardSwitchRow {
    QString label;
    QString help;
};

namespace BoardSwitchRows {
const BoardSwitchRow &appNames();
const BoardSwitchRow &windowPreviews();
const BoardSwitchRow &everyDisplay();
const BoardSwitchRow &reorderDesktops();
} // namespace BoardSwitchRows

} // namespace vorlune::app
