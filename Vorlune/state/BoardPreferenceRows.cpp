/*
 * Holds the fixed labels, help texts and number ranges of the Board's preference rows. A size row
 * also points to the BoardAppearance member it edits, so one generic control can serve them all; a
 * switch row is text alone, and its user must tie it to the right preference. Each accessor builds
 * its data on the first call and returns a reference to that same static object afterwards.
 */
#include "Vorlune/state/BoardPreferenceRows.h"

namespace vorlune::app {

const QList<BoardSizeRow> &boardSizeRows()
{
    // Values follow the member order of BoardSizeRow: the second row runs from 13 to 28 pt in
    // steps of 1 and edits nameSize. The limits are whole numbers although the field behind them
    // is a double.
    static const QList<BoardSizeRow> rows{
        {QStringLiteral("Tile size"), QStringLiteral("px"), 140, 320, 8,
         QStringLiteral("How wide each tile on the Board is. The window picture, icons and text scale with it; the "
                        "Board fits as many columns as the screen has room for."),
         &BoardAppearance::tileWidth},
        {QStringLiteral("Name size"), QStringLiteral("pt"), 13, 28, 1,
         QStringLiteral("The name under each tile. Its icon and the line of app names scale with it."),
         &BoardAppearance::nameSize},
        {QStringLiteral("App icon size"), QStringLiteral("px"), 16, 44, 2, QString(), &BoardAppearance::appIconSize},
    };
    return rows;
}

namespace BoardSwitchRows {

const BoardSwitchRow &appNames()
{
    // The help is left empty here, so a view must cope with a switch that has a label alone.
    static const BoardSwitchRow row{QStringLiteral("App names under the icons"), QString()};
    return row;
}

const BoardSwitchRow &windowPreviews()
{
    static const BoardSwitchRow row{
        QStringLiteral("Show window previews"),
        QStringLiteral("Each tile shows a small picture of the windows on that desktop, and the space key enlarges "
                       "the selected one. Needs the X server's Composite extension. Without it, tiles show the apps "
                       "on each desktop as icons.")};
    return row;
}

const BoardSwitchRow &everyDisplay()
{
    static const BoardSwitchRow row{
        QStringLiteral("Open the Board on every display"),
        QStringLiteral("On: the Board covers every connected display at once, each showing that display's desktops; "
                       "the keyboard follows the pointer, and Escape or a switch closes them all. Off: one Board on "
                       "the display the pointer is on, with a picker for the other displays' desktops.")};
    return row;
}

const BoardSwitchRow &reorderDesktops()
{
    // The text describes both the on and the off state, so it has to change together with the
    // reordering behaviour.
    static const BoardSwitchRow row{
        QStringLiteral("Dragging tiles moves the desktops too"),
        QStringLiteral("Vorlune moves the desktops themselves, so their windows, names and place in the window "
                       "manager's own switcher and pagers follow the new order. Off, the order lives in Vorlune only; "
                       "the window manager keeps its own.")};
    return row;
}

} // namespace BoardSwitchRows

} // namespace vorlune::app
