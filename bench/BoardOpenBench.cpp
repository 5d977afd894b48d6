// The Board's first frame with 16 desktops and 40 windows whose pictures are in
// the cache: from the Board shortcut to the surface painted (offscreen), and the
// memory the picture cache takes for 16 desktops of 10 maximised windows.
#include "Vorlune/board/BoardSurface.h"
#include "Vorlune/board/BoardController.h"
#include "Vorlune/shell/BoardWiring.h"
#include "platform/fake/FakeWindowPictureGrabber.h"
#include "platform/fake/FakeWindowPictureSource.h"
#include "support/FakeAppEnvironment.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace vorlune;

namespace {

constexpr int desktops = 16;
constexpr int windows = 40;
const QRect screen(0, 0, 1920, 1080);

struct BoardOnFakes {
    QTemporaryDir folder;
    test::FakeAppEnvironment fakes{folder.path()};
    fake::FakeWindowPictureSource pictures;
    std::unique_ptr<app::AppSettings> settings;
    std::unique_ptr<app::AppState> state;
    std::unique_ptr<app::BoardController> board;

    BoardOnFakes()
    {
        fakes.useOneDisplay(desktops, QStringLiteral("Main"), screen);
        // 40 windows over 16 desktops, each pictured when its desktop was left.
        for (int i = 0; i < windows; ++i) {
            const QRectF bounds(40 * (i % 5), 30 * (i % 4), 1200 + 40 * (i % 3), 800);
            const quint32 id = fakes.server->addWindow(
                fake::FakeWindow::on({quint64(i % desktops + 1)}, 2000 + i % 7, QStringLiteral("app%1").arg(i % 7), bounds));
            pictures.pictures.store(id, fake::FakeWindowPictureGrabber::picture(bounds.size().toSize(), 0xFF000000u + i));
        }
        settings = std::make_unique<app::AppSettings>(folder.filePath(QStringLiteral("preferences.json")));
        settings->setWindowPreviews(true);
        app::AppEnvironment env = fakes.quietEnvironment();
        env.windowPictures = &pictures;
        state = std::make_unique<app::AppState>(*settings, env);
        board = std::make_unique<app::BoardController>(app::boardServices(*state), fakes.displays);
    }

    ~BoardOnFakes()
    {
        board.reset();
        state.reset();
    }

    // The shortcut pressed: the Board opens and its first frame is painted.
    QImage openAndPaint()
    {
        board->open();
        app::BoardSurface *surface = board->surfaces().value(0);
        return surface ? surface->panel().grab().toImage() : QImage();
    }
};

// Prepared ahead, as the program does 1.5 s after start.
void BM_BoardOpen16(benchmark::State &state)
{
    BoardOnFakes fakes;
    fakes.board->prewarm();
    for (auto _ : state) {
        const QImage frame = fakes.openAndPaint();
        state.PauseTiming();
        if (frame.isNull())
            state.SkipWithError("no frame");
        fakes.board->close();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["cacheMiB"] = double(fakes.pictures.pictures.byteCount()) / (1024 * 1024);
}
BENCHMARK(BM_BoardOpen16)->Unit(benchmark::kMillisecond);

// The first opening, with nothing prepared.
void BM_BoardOpen16Cold(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto fakes = std::make_unique<BoardOnFakes>();
        state.ResumeTiming();
        benchmark::DoNotOptimize(fakes->openAndPaint());
        state.PauseTiming();
        fakes.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BoardOpen16Cold)->Unit(benchmark::kMillisecond);

// The cache holding 16 desktops × 10 maximised 1920×1080 windows.
void BM_PictureCache16x10(benchmark::State &state)
{
    for (auto _ : state) {
        WindowPictureCache cache;
        for (quint32 window = 1; window <= 160; ++window)
            cache.store(window, fake::FakeWindowPictureGrabber::picture(QSize(1920, 1080), window));
        state.counters["cacheMB"] = double(cache.byteCount()) / 1e6;
        state.counters["pictures"] = double(cache.count());
    }
}
BENCHMARK(BM_PictureCache16x10)->Unit(benchmark::kMillisecond);

} // namespace
