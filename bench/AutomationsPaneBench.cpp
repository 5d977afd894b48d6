/*
 * Times opening an AutomationsPane: each pass builds a new pane, sizes it, shows it, selects an
 * automation and destroys the pane, all inside the timed body. Everything before the loop is
 * set-up that is not timed. A snapshot of desktops feeds the provider, the provider and the name
 * records feed the catalog, and the store is filled with 250 automations tied to the same desktop
 * uuids. The passes share that one catalog and store.
 */
#include "Vorlune/automations/AutomationsPane.h"
#include "core/automations/AutomationStore.h"
#include "core/catalog/DesktopCatalog.h"
#include "core/catalog/NameStore.h"
#include "core/spaces/SnapshotSpaceProvider.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace vorlune;

namespace {

// Fifty named desktops, each with five automations of five actions, one of them a script.
void BM_AutomationsPaneOpen(benchmark::State &state)
{
    SpaceSnapshot snapshot{{}, QDateTime::currentDateTimeUtc()};
    DisplaySpaces display{DisplayId{QStringLiteral("DISPLAY-0")}, {}, SpaceId{1}};
    // Ids count from 1 and positions from 0, so i = 0 gives SpaceId 1, SPACE-UUID-1 and position
    // 0.
    for (int i = 0; i < 50; ++i)
        display.spaces.append(Space{SpaceId{quint64(i + 1)}, QStringLiteral("SPACE-UUID-%1").arg(i + 1),
                                    SpaceKind::user, i, std::nullopt, std::nullopt});
    // The snapshot takes a copy, and the loops below still walk display.spaces for the same uuids.
    snapshot.displays.append(display);
    QTemporaryDir dir;
    NameStore names(dir.filePath(QStringLiteral("desktops.json")),
                    NameStore::Options{std::chrono::hours(1), Clock::system()});
    const QDateTime now = QDateTime::currentDateTimeUtc();
    names.withLock([&](NameStore::Locked &locked) {
        for (const Space &space : display.spaces)
            locked.file().desktops.insert(space.uuid, DesktopRecord{QStringLiteral("Desktop %1").arg(space.indexOnDisplay), {},
                                                                    std::nullopt, std::nullopt, false, now,
                                                                    std::nullopt});
    });
    SnapshotSpaceProvider provider(snapshot);
    DesktopCatalog catalog(provider, names, DisplayLinkMode::independent);
    catalog.refresh();

    AutomationStore store(dir.filePath(QStringLiteral("automations.json")));
    using A = AutomationAction;
    // Runs on across desktops to keep the ids unique: the second desktop gets ID-5 to ID-9, while
    // the titles repeat as Automation 0 to 4 on each.
    int made = 0;
    for (const Space &space : display.spaces) {
        for (int i = 0; i < 5; ++i, ++made) {
            const Automation automation{QStringLiteral("ID-%1").arg(made), space.uuid,
                                        QStringLiteral("Automation %1").arg(i), QStringLiteral("play.fill"),
                                        AutomationTrigger::onEnter, true,
                                        {A::openApp(QStringLiteral("firefox-esr"), QStringLiteral("Firefox")),
                                         A::openPath(QStringLiteral("~/Projects")), A::runShell(QStringLiteral("make")),
                                         A::wait(1), A::pomodoro(25, 5)}};
            // This does not leave the function; the remaining upserts still run, and the timed
            // loop then makes no passes.
            if (!store.upsert(automation))
                state.SkipWithError("could not store");
        }
    }
    // Does nothing and never calls the report function it is given.
    const auto run = [](const Automation &, QObject *, std::function<void(const AutomationRunReport &)>) {};
    for (auto _ : state) {
        app::AutomationsPane pane(catalog, store, run);
        pane.resize(900, 700);
        pane.show();
        pane.select(QStringLiteral("ID-0"));
        benchmark::DoNotOptimize(pane.editor());
    }
}
BENCHMARK(BM_AutomationsPaneOpen)->Unit(benchmark::kMillisecond);

} // namespace
