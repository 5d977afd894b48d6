/*
 * Words the shortcut that opens the Board for display, and puts off closing the Board after a
 * focus loss until the keyboard has settled.
 */
#include "Vorlune/board/BoardSurfaceRules.h"

#include "Vorlune/state/AppSettings.h"
#include "Vorlune/input/GlobalShortcuts.h"
#include "Vorlune/state/ShortcutNames.h"
#include "Vorlune/state/StoredShortcuts.h"

#include <QPointer>

namespace vorlune::app::BoardSurfaceRules {

QString shortcutDescription(const AppSettings &settings, const GlobalShortcuts *shortcuts)
{
    if (settings.boardModifierTap())
        return boardChordKeys(settings.boardChord());
    // Without `shortcuts` there is no telling whether the combination was taken, so the stored one
    // below is described as it is.
    if (shortcuts && shortcuts->unavailableReason(ShortcutName::quickSwitcher))
        return shortcuts->shownDescription(ShortcutName::quickSwitcher);
    if (const auto combination = StoredShortcuts::combination(settings, ShortcutName::quickSwitcher))
        return GlobalShortcuts::description(*combination);
    return QStringLiteral("the Board shortcut");
}

void closeAfterFocusLoss(QObject *context, std::function<bool()> isVisible, std::function<bool()> anySurfaceIsKey,
                         std::function<void()> close)
{
    QPointer<QObject> guard(context);
    // Queued because the losing panel hears of it before another panel has gained the keyboard:
    // asked at once, `anySurfaceIsKey` could say no and the Board would close on a mere change of
    // screen.
    QMetaObject::invokeMethod(
        context,
        [guard, isVisible = std::move(isVisible), anySurfaceIsKey = std::move(anySurfaceIsKey),
         close = std::move(close)] {
            if (!guard || !isVisible())
                return;
            // The keyboard moved from one Board screen to another: the Board stays.
            if (anySurfaceIsKey())
                return;
            close();
        },
        Qt::QueuedConnection);
}

} // namespace vorlune::app::BoardSurfaceRules
