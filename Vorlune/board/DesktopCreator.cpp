/*
 * Checks the refusals first, then opens the overview, presses and closes in one run, and answers
 * through `done`. A refusal or a button that was not pressed is reported before addDesktop
 * returns; only success waits, handed to startAsync with the settle pause.
 */
#include "Vorlune/board/DesktopCreator.h"

#include "Vorlune/board/BoardDesktopOperations.h"
#include "Vorlune/state/SystemLog.h"
#include "core/switching/AsyncTask.h"
#include "core/switching/OverviewDriving.h"
#include "core/switching/OverviewTiming.h"
#include "core/switching/VirtualOverview.h"

namespace vorlune::app {

QString DesktopCreator::Failure::description() const
{
    switch (m_kind) {
    case Kind::accessibility:
        return boardtext::addNeedsAccessibility();
    case Kind::atCap:
        return boardtext::atCap(m_count);
    case Kind::buttonMissing:
        break;
    }
    return boardtext::addButtonMissing();
}

void DesktopCreator::addDesktop(std::shared_ptr<OverviewDriving> driver, int existingCount,
                                const DisplayId &display, std::function<void(const Result &)> done)
{
    if (!driver || !driver->canSynthesizeInput()) {
        done(std::unexpected(Failure::accessibility()));
        return;
    }
    if (existingCount >= cap) {
        done(std::unexpected(Failure::atCap(existingCount)));
        return;
    }
    SystemLog::write(QStringLiteral("Vorlune new desktop: %1 on display, opening the desktop overview").arg(existingCount));
    const std::optional<QRectF> frame = driver->displayFrameForDisplayUuid(display.uuid);
    driver->openOverview();
    bool pressed = false;
    // Only a VirtualOverview has an add button to press. With another kind of driver `pressed`
    // stays false and the call ends as buttonMissing.
    if (auto *virtualOverview = dynamic_cast<VirtualOverview *>(driver.get()))
        pressed = virtualOverview->pressAddDesktopOnDisplayFrame(frame);
    // Closed before `pressed` is looked at, so a missing button does not leave the overview open.
    driver->closeOverview();
    SystemLog::write(QStringLiteral("Vorlune new desktop: add button %1 for display %2")
                         .arg(pressed ? QStringLiteral("pressed") : QStringLiteral("not found"), display.uuid.left(8)));
    if (!pressed) {
        done(std::unexpected(Failure::buttonMissing()));
        return;
    }
    // The window manager takes the request on its own time.
    const std::shared_ptr<OverviewDriving> held = driver;
    // The lambda holds the driver too, so it lives until `done` has run. The empty result means
    // success.
    startAsync(held->pauseSeconds(OverviewTiming::verifySettle), [held, done = std::move(done)] { done({}); });
}

} // namespace vorlune::app
