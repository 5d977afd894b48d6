#include "support/FakeAppEnvironment.h"
#include "Vorlune/board/BoardSurface.h"
#include "Vorlune/board/BoardTileGrid.h"
#include "Vorlune/board/DesktopGridView.h"
#include "Vorlune/board/QuickSwitcherController.h"
#include "Vorlune/board/QuickSwitcherModel.h"
#include "core/catalog/DesktopCatalog.h"
#include "platform/fake/ManualClock.h"

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace vorlune;

namespace {

// A Board of 16 named desktops holding 40 windows on one 1920 × 1080 screen,
// over the fake window manager.
struct BoardOf16 {
    BoardOf16()
    {
        fakes.useOneDisplay(16);
        fakes.displays.monitors.first().frame = QRect(0, 0, 1920, 1080);
        for (int i = 0; i < 40; ++i)
            fakes.server->addWindow(fake::FakeWindow::on({quint64(i % 16 + 1)}, 100 + i % 7,
                                                         QStringLiteral("App %1").arg(i % 7)));
        settings = std::make_unique<app::AppSettings>(dir.filePath(QStringLiteral("preferences.json")));
        state = std::make_unique<app::AppState>(*settings, fakes.quietEnvironment());
        const QStringList names{"Mail",  "Code",   "Research", "Reading", "Music", "Design", "Chat",   "Notes",
                                "Admin", "Travel", "Photos",   "Video",   "Games", "Shop",   "Server", "Review"};
        for (int i = 0; i < names.size(); ++i)
            (void)state->catalog().rename(fake::FakeWindowServer::spaceUuid(quint64(i + 1)), names[i]);
        controller = std::make_unique<app::QuickSwitcherController>(*state, fakes.displays);
        controller->open();
        QCoreApplication::processEvents();
    }

    ~BoardOf16()
    {
        controller.reset();
        state.reset();
    }

    app::BoardSurface &surface() const { return *controller->surfaces().first(); }

    void press(int key, const QString &text)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(&surface().panel(), &event);
    }

    QTemporaryDir dir;
    test::FakeAppEnvironment fakes{dir.path()};
    std::unique_ptr<app::AppSettings> settings;
    std::unique_ptr<app::AppState> state;
    std::unique_ptr<app::QuickSwitcherController> controller;
};

// One typed character (or its removal) to the filtered frame: the model's filter,
// the tiles' layout and a paint of the whole Board offscreen.
void BM_BoardFilterKeystroke(benchmark::State &state)
{
    BoardOf16 board;
    QWidget &view = board.surface().gridView();
    // The tiles move on a clock the benchmark steps: the argument is the milliseconds
    // between keystrokes (1000: the previous motion is over; 100: fast typing, the
    // tiles still springing from the previous keystroke).
    const auto clock = std::make_shared<fake::ManualClock>();
    board.surface().gridView().tileGrid()->setClock(clock);
    QImage frame(view.size(), QImage::Format_ARGB32_Premultiplied);
    bool typed = false;
    for (auto _ : state) {
        state.PauseTiming();
        clock->advance(double(state.range(0)) / 1000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
        if (typed)
            board.press(Qt::Key_Backspace, QString());
        else
            board.press(Qt::Key_R, QStringLiteral("r"));
        typed = !typed;
        // What the event loop does before the next paint: layout requests, deferred deletes.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        view.render(&painter);
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["tiles"] = double(board.surface().model().results().size());
    state.counters["width"] = view.width();
}
BENCHMARK(BM_BoardFilterKeystroke)->Arg(1000)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace
