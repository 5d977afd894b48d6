/*
 * Provides an in-memory window manager and desktop overview, so that services driving the overview
 * run in a test without real input or waiting. The overview points to the provider and works on
 * its first display: the standard bar is built from that display's spaces, and a drag or removal
 * that takes effect writes a new list back. Pauses finish at once and only advance counters, which
 * in turn decide when a requested open or close takes effect. The fixture at the end ties
 * provider, overview and service together.
 */
#pragma once

#include "core/spaces/SpaceProvider.h"
#include "core/switching/AsyncTask.h"
#include "core/switching/OverviewDriving.h"
#include "core/switching/ReorderPlan.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <cmath>
#include <functional>

namespace vorlune::test {

inline SpaceSnapshot snapshotOf(const QString &displayUuid, const QList<Space> &spaces, quint64 current = 0)
{
    // A `current` of 0 selects the first space; value(0) yields a default Space for an empty list
    // instead of reading past its end.
    DisplaySpaces display{DisplayId{displayUuid}, spaces, SpaceId{current ? current : spaces.value(0).id.raw}};
    return SpaceSnapshot{{display}, QDateTime::fromSecsSinceEpoch(0)};
}

inline Space userSpace(quint64 id)
{
    Space space;
    space.id = SpaceId{id};
    space.uuid = QStringLiteral("uuid-%1").arg(id);
    return space;
}

inline Space fullscreenSpace(quint64 id)
{
    Space space = userSpace(id);
    space.kind = SpaceKind::fullscreen;
    return space;
}

inline QList<SpaceId> ids(std::initializer_list<quint64> raws)
{
    QList<SpaceId> result;
    for (quint64 raw : raws)
        result.append(SpaceId{raw});
    return result;
}

// A window manager in memory: one snapshot, readings that can be made to fail.
class ScriptedSpaceProvider : public SpaceProvider {
public:
    std::expected<SpaceSnapshot, SpaceKitError> snapshot() override
    {
        // Counted before the script is asked, so the first call is number 1 and failed calls count
        // too.
        ++calls;
        if (failReading && failReading(calls))
            return std::unexpected(SpaceKitError::enumerationFailed());
        return current;
    }
    std::optional<DisplayId> focusDisplay() override { return std::nullopt; }
    std::optional<DisplayId> cursorDisplay() override { return std::nullopt; }
    std::optional<QString> displayNameForDisplayUuid(const QString &) override { return std::nullopt; }

    QList<Space> &spaces() { return current.displays.first().spaces; }
    QList<SpaceId> order() const
    {
        QList<SpaceId> result;
        for (const Space &space : current.displays.first().spaces)
            result.append(space.id);
        return result;
    }
    // Renumbers indexOnDisplay to match the list, so callers need not keep it right after
    // reordering. The first display must exist already; the current space id stays as it was.
    void setSpaces(QList<Space> spaces)
    {
        for (int i = 0; i < spaces.size(); ++i)
            spaces[i].indexOnDisplay = i;
        current.displays.first().spaces = std::move(spaces);
    }

    SpaceSnapshot current;
    int calls = 0;
    std::function<bool(int call)> failReading; // 1-based call number
};

// A desktop overview in memory, on a virtual clock: every pause only adds to
// `now`. Records each event it is given as text, and keeps its bar in step with
// the provider's first display as a real overview would.
class ScriptedOverview : public OverviewDriving {
public:
    explicit ScriptedOverview(ScriptedSpaceProvider *windowManager) : provider(windowManager) {}

    bool canSynthesizeInput() override { return trusted; }
    bool mruSpacesEnabled() override { return mruSpaces; }
    std::optional<SwitchError> blockingReason() override { return blocked; }
    // Requested transitions take effect here, not in openOverview or closeOverview: with
    // opensAfterPauses 2 and a request at pauseCount 3, the first query at count 5 or later sets
    // `open`. Until such a query the field keeps its old value.
    bool isOverviewOpen() override
    {
        ++openQueries;
        if (openedAtPause && opensAfterPauses >= 0 && pauseCount - *openedAtPause >= opensAfterPauses) {
            open = true;
            openedAtPause.reset();
        }
        if (escapedAtPause && closesAfterPauses >= 0 && pauseCount - *escapedAtPause >= closesAfterPauses) {
            open = false;
            escapedAtPause.reset();
        }
        return open;
    }
    std::optional<QRectF> displayFrameForDisplayUuid(const QString &uuid) override
    {
        return uuid == displayUuid ? frame : std::nullopt;
    }
    void openOverview() override
    {
        log << QStringLiteral("open");
        openedAtPause = pauseCount;
        // A new request cancels the opposite pending one, so at most one transition waits at a
        // time.
        escapedAtPause.reset();
    }
    void closeOverview() override
    {
        log << QStringLiteral("escape");
        escapedAtPause = pauseCount;
        openedAtPause.reset();
    }
    std::optional<QList<SpacesBarButton>> spacesBarButtonsOnDisplayFrame(const QRectF &displayFrame) override
    {
        ++barReadings;
        // A script replaces the whole answer, including the open and frame checks, so it can show
        // buttons while the overview is closed.
        if (bar)
            return bar(barReadings);
        if (!isOverviewOpen() || displayFrame != frame)
            return std::nullopt;
        return standardBar();
    }
    bool removeDesktopAt(int index, const QString &expectedTitle, const QRectF &displayFrame) override
    {
        log << QStringLiteral("remove %1 %2").arg(index).arg(expectedTitle);
        ++removeRequests;
        // This raises barReadings as well, so a script keyed on reading numbers has to count it.
        const std::optional<QList<SpacesBarButton>> buttons = spacesBarButtonsOnDisplayFrame(displayFrame);
        if (!buttons || index < 0 || index >= buttons->size() || (*buttons)[index].title != expectedTitle)
            return false;
        if (refuseRemove && refuseRemove(removeRequests))
            return false;
        if (!removeLeavesDesktop) {
            QList<Space> spaces = provider->spaces();
            spaces.removeAt(index);
            provider->setSpaces(spaces);
        }
        return true;
    }
    void moveMouseTo(QPointF point) override { pointer = point; log << QStringLiteral("move ") + text(point); }
    void mouseDownAt(QPointF point) override
    {
        pointer = point;
        pressedAt = point;
        log << QStringLiteral("down ") + text(point);
    }
    void mouseDragTo(QPointF point) override { pointer = point; log << QStringLiteral("drag ") + text(point); }
    void mouseUpAt(QPointF point) override
    {
        pointer = point;
        log << QStringLiteral("up ") + text(point);
        // The open query comes before the dropsWork test, so a release after a press also settles
        // a pending transition. afterDrop runs last, even when nothing moved; a change it makes to
        // dropsWork applies from the next release.
        if (pressedAt && isOverviewOpen() && dropsWork)
            drop(*pressedAt, point);
        pressedAt.reset();
        if (afterDrop)
            afterDrop();
    }
    QPointF pointerLocation() override { return pointer; }
    void warpPointerTo(QPointF point) override { pointer = point; log << QStringLiteral("warp ") + text(point); }
    AsyncTask<void> pauseSeconds(double seconds) override
    {
        pauses << seconds;
        ++pauseCount;
        // NaN and negative lengths leave the clock still, though `pauses` records them as given.
        now += std::isnan(seconds) ? 0 : std::max(0.0, seconds);
        co_return;
    }

    // Only user spaces use up a number: user, full screen, user gives Desktop 1, Full screen app,
    // Desktop 2.
    QList<SpacesBarButton> standardBar() const
    {
        QList<SpacesBarButton> buttons;
        int user = 0;
        const QList<Space> &spaces = provider->current.displays.first().spaces;
        for (int i = 0; i < spaces.size(); ++i) {
            const QString title = spaces[i].kind == SpaceKind::user
                ? QStringLiteral("Desktop %1").arg(firstNumber + user++)
                : QStringLiteral("Full screen app");
            buttons.append(SpacesBarButton{title, buttonFrame(i)});
        }
        return buttons;
    }
    // `frame` must hold a value. With the defaults, button 0 spans x 100 to 280 with its centre at
    // 190,80, and button 3 is centred at x 790.
    QRectF buttonFrame(int index) const
    {
        return QRectF(frame->left() + 100 + index * buttonPitch, frame->top() + barTop, 180, 100);
    }
    // Inverse of buttonFrame on the x axis, tolerant of overshoot: 130 gives (130 - 190) / 200 =
    // -0.3, which rounds to 0, and positions past either end clamp to the outer buttons. At least
    // one space is needed for a valid clamp range.
    int nearestButton(double x) const
    {
        const double first = buttonFrame(0).center().x();
        const qsizetype count = provider->current.displays.first().spaces.size();
        return int(std::clamp<double>(std::round((x - first) / buttonPitch), 0, double(count - 1)));
    }
    // Only the events after the bar opened, without pauses.
    QStringList pointerEvents() const
    {
        QStringList result;
        for (const QString &entry : log) {
            if (entry.startsWith("down") || entry.startsWith("drag") || entry.startsWith("up"))
                result << entry;
        }
        return result;
    }
    static QString text(QPointF point) { return QStringLiteral("%1,%2").arg(point.x()).arg(point.y()); }

    ScriptedSpaceProvider *provider;
    QString displayUuid = QStringLiteral("Main");
    std::optional<QRectF> frame = QRectF(0, 0, 1440, 900);
    bool trusted = true;
    bool mruSpaces = false;
    std::optional<SwitchError> blocked;
    bool open = false;
    int opensAfterPauses = 0;  // -1: never
    int closesAfterPauses = 0; // -1: never
    int firstNumber = 1;
    double barTop = 30;
    double buttonPitch = 200;
    bool dropsWork = true;
    bool removeLeavesDesktop = false;
    std::function<bool(int request)> refuseRemove;
    std::function<std::optional<QList<SpacesBarButton>>(int reading)> bar;
    std::function<void()> afterDrop;

    QPointF pointer{500, 500};
    std::optional<QPointF> pressedAt;
    double now = 0;
    int pauseCount = 0;
    int openQueries = 0;
    int barReadings = 0;
    int removeRequests = 0;
    QList<double> pauses;
    QStringList log;

private:
    void drop(QPointF from, QPointF to)
    {
        const int fromIndex = nearestButton(from.x());
        const int toIndex = nearestButton(to.x());
        if (fromIndex == toIndex)
            return;
        // Pressing at x 790 and releasing at 130 gives 3 -> 0, which turns 1 2 3 4 5 into 4 1 2 3
        // 5.
        provider->setSpaces(ReorderPlan::apply(ReorderMove{fromIndex, toIndex}, provider->spaces()));
    }

    std::optional<int> openedAtPause;
    std::optional<int> escapedAtPause;
};

// Runs a task whose pauses all complete at once and gives its result.
template <typename T>
T runAtOnce(AsyncTask<T> task)
{
    std::optional<T> result;
    // The callback writes to a local by reference and the result is read right after, so the task
    // has to finish inside this call.
    startAsync<T>(std::move(task), [&](T value) { result.emplace(std::move(value)); });
    return std::move(*result);
}

inline void runAtOnce(AsyncTask<void> task)
{
    bool finished = false;
    startAsync(std::move(task), [&] { finished = true; });
    if (!finished)
        std::abort();
}

// A test of a service that drives the scripted overview, over the desktops
// `spaces` of "Main"; the service's progress texts gather in `progress`.
template <typename Service>
class ScriptedOverviewTest : public ::testing::Test {
public:
    explicit ScriptedOverviewTest(const QList<Space> &spaces)
    {
        // setSpaces needs a first display, so an empty one is put in place beforehand.
        provider.current = snapshotOf("Main", {});
        provider.setSpaces(spaces);
        restart();
    }

    // A fresh overview and service, for a case that arranged the provider anew.
    void restart()
    {
        // Replaces the overview with its counters, log and scripts; provider.calls and `progress`
        // carry over.
        driver = std::make_shared<ScriptedOverview>(&provider);
        service = std::make_unique<Service>(driver);
        service->onProgress = [this](const QString &text) { progress << text; };
    }

    // Declared before the driver, which keeps a plain pointer to it, so that it is destroyed after
    // driver and service.
    ScriptedSpaceProvider provider;
    std::shared_ptr<ScriptedOverview> driver;
    std::unique_ptr<Service> service;
    QStringList progress;
};

} // namespace vorlune::test
