/*
 * Supplies progress lines and stop reasons, as constants where the wording is fixed and as small
 * functions where numbers go in. The constants are inline, so including the header in several
 * sources still gives one object each.
 */
#pragma once

#include <QString>

namespace vorlune::overviewtext {

// Every sentence the desktop overview's automation shows, kept together so the
// wording can be checked in one place.

inline const QString opening = QStringLiteral("Opening the desktop overview");
inline const QString removingOne = QStringLiteral("Removing the desktop in the desktop overview");

// The numbers are inserted as given, so k must already count from 1: 2 and 5 end the line with "(2
// of 5)".
inline QString removingCounted(qsizetype k, qsizetype n)
{
    return QStringLiteral("Removing desktops in the desktop overview (") + QString::number(k) + QStringLiteral(" of ")
        + QString::number(n) + u')';
}

inline QString movingCounted(qsizetype k, qsizetype n)
{
    return QStringLiteral("Moving desktops in the desktop overview (") + QString::number(k) + QStringLiteral(" of ")
        + QString::number(n) + u')';
}

inline const QString didNotRemove = QStringLiteral("The desktop overview did not remove the desktop.");
inline const QString notOnDisplayAnyMore = QStringLiteral("That desktop is not on this display any more.");
inline const QString stoppedShowingThumbnails =
    QStringLiteral("The desktop overview closed or stopped showing the desktop thumbnails.");
// Promises that nothing changed, so it fits only before the first change of a run.
inline const QString thumbnailsDidNotLineUp = QStringLiteral(
    "The desktop overview's thumbnails did not line up with the desktops. Nothing was changed.");
inline const QString removeNotAccepted =
    QStringLiteral("The desktop overview did not accept the request to remove that desktop.");
inline const QString closedWhileMoving =
    QStringLiteral("The desktop overview closed while a desktop was being moved.");

// Positions are 1-based.
inline QString didNotMove(qsizetype fromPosition, qsizetype toPosition)
{
    // ReorderMove counts from 0, so a move from 2 to 0 is passed as 3 and 1.
    return QStringLiteral("The desktop overview did not move desktop ") + QString::number(fromPosition)
        + QStringLiteral(" to position ") + QString::number(toPosition) + u'.';
}

} // namespace vorlune::overviewtext
