#include "support/FakeAppEnvironment.h"
#include "Vorlune/board/BoardSurface.h"
#include "Vorlune/board/BoardTileGrid.h"
#include "Vorlune/board/DesktopGridView.h"
#include "Vorlune/board/BoardController.h"
#include "Vorlune/shell/BoardWiring.h"
#include "Vorlune/board/BoardModel.h"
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
        controller = std::make_unique<app::BoardController>(app::boardServices(*state), fakes.displays);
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

    // Types "r", or takes it back when it was typed.
    void typeOrErase()
    {
        if (typed)
            press(Qt::Key_Backspace, QString());
        else
            press(Qt::Key_R, QStringLiteral("r"));
        typed = !typed;
    }

    // The tiles move on a clock the benchmark steps.
    std::shared_ptr<fake::ManualClock> stepTheTiles() const
    {
        auto clock = std::make_shared<fake::ManualClock>();
        surface().gridView().tileGrid()->setClock(clock);
        return clock;
    }

    // The whole Board painted offscreen.
    void paint(QImage &frame) const
    {
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        surface().gridView().render(&painter);
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }

    bool typed = false;

    QTemporaryDir dir;
    test::FakeAppEnvironment fakes{dir.path()};
    std::unique_ptr<app::AppSettings> settings;
    std::unique_ptr<app::AppState> state;
    std::unique_ptr<app::BoardController> controller;
};

// One typed character (or its removal) to the filtered frame: the model's filter,
// the tiles' layout and a paint of the whole Board offscreen.
void BM_BoardFilterKeystroke(benchmark::State &state)
{
    BoardOf16 board;
    QWidget &view = board.surface().gridView();
    // The argument is the milliseconds between keystrokes (1000: the previous motion
    // is over; 100: fast typing, the tiles still springing from the previous keystroke).
    const auto clock = board.stepTheTiles();
    QImage frame(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        clock->advance(double(state.range(0)) / 1000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
        board.typeOrErase();
        // What the event loop does before the next paint: layout requests, deferred deletes.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        board.paint(frame);
    }
    state.counters["tiles"] = double(board.surface().model().results().size());
    state.counters["width"] = view.width();
}
BENCHMARK(BM_BoardFilterKeystroke)->Arg(1000)->Arg(100)->Unit(benchmark::kMillisecond);

// One frame of fast typing (a keystroke every six frames): the tiles spring to
// their places and fade in and out, and the whole Board is painted offscreen.
void BM_BoardFrameWhileTyping(benchmark::State &state)
{
    BoardOf16 board;
    const auto clock = board.stepTheTiles();
    QImage frame(board.surface().gridView().size(), QImage::Format_ARGB32_Premultiplied);
    int frames = 0;
    for (auto _ : state) {
        if (frames++ % 6 == 0) {
            state.PauseTiming();
            board.typeOrErase();
            QCoreApplication::sendPostedEvents();
            state.ResumeTiming();
        }
        clock->advance(1.0 / 60);
        board.paint(frame);
    }
}
BENCHMARK(BM_BoardFrameWhileTyping)->Unit(benchmark::kMillisecond);

} // namespace
