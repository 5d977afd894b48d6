#include "Vorlune/shell/Ending.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>

using vorlune::app::Ending;

namespace {

// Short, so that a held run ends soon; the checks leave the busy machine seconds beyond them.
const Ending::Bounds quick{.held = std::chrono::milliseconds(1'000),
                           .toBegin = std::chrono::milliseconds(6'000),
                           .toSave = std::chrono::milliseconds(2'000),
                           .toFinish = std::chrono::milliseconds(1'000),
                           .toSalvage = std::chrono::milliseconds(1'000)};
// A test run may have started with these ignored; each case says how it starts.
void startAsFromATerminal()
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        std::signal(signal, SIG_DFL);
}

// Hears the end asked for, as a run started from a terminal does, and says so when
// its watch salvages.
void installSayingSalvaged(Ending &ending)
{
    startAsFromATerminal();
    ending.salvage = [] { std::fprintf(stderr, "salvaged\n"); };
    ending.install();
}

// Runs the event loop of a run that ends in order when asked: it says which signal
// asked, saves and ends.
[[noreturn]] void runUntilAsked(Ending &ending)
{
    QObject::connect(&ending, &Ending::requested, [&ending](int signal) {
        std::fprintf(stderr, "asked by %d\n", signal);
        ending.begin();
        ending.saved();
        ending.finish();
    });
    QEventLoop loop;
    loop.exec();
    std::abort();
}

// Where the main thread holds when the signal comes.
enum class Held { beforeBeginning, whileSaving, afterSaving };

// Handles an event every 20 ms, as a main thread working through keys typed faster
// than it takes them, for `working` after the end is asked; then ends in order.
[[noreturn]] void workThenEnd(Ending &ending, std::chrono::milliseconds working)
{
    QElapsedTimer asked;
    QObject::connect(&ending, &Ending::requested, [&asked] { asked.start(); });
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (!asked.isValid() || asked.elapsed() < working.count())
            return;
        std::fprintf(stderr, "ended in order\n");
        ending.begin();
        ending.saved();
        ending.finish();
    });
    tick.start(20);
    QEventLoop loop;
    loop.exec();
    std::abort();
}

} // namespace

class EndingTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(EndingTest, EachSignalEndsTheRunInOrderAndTheProcessAsTheSignalDoes)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        EXPECT_EXIT(
            {
                startAsFromATerminal();
                Ending ending(quick);
                ending.install();
                ::kill(::getpid(), signal);
                runUntilAsked(ending);
            },
            ::testing::KilledBySignal(signal), "asked by " + std::to_string(signal) + "\n");
    }
}

TEST_F(EndingTest, AHeldMainThreadIsEndedByTheWatchAfterItsSalvage)
{
    for (const Held held : {Held::beforeBeginning, Held::whileSaving, Held::afterSaving}) {
        SCOPED_TRACE(int(held));
        QElapsedTimer timer;
        timer.start();
        EXPECT_EXIT(
            {
                Ending ending(quick);
                installSayingSalvaged(ending);
                ::kill(::getpid(), SIGTERM);
                if (held != Held::beforeBeginning)
                    ending.begin();
                if (held == Held::afterSaving)
                    ending.saved();
                // Held as by a round trip to an X server that does not answer.
                std::this_thread::sleep_for(std::chrono::minutes(2));
                std::abort();
            },
            ::testing::KilledBySignal(SIGTERM), "salvaged\n");
        // The child's own start counts as well.
        EXPECT_LT(timer.elapsed(), 30'000);
    }
}

TEST_F(EndingTest, ASalvageThatHangsDoesNotKeepTheProcessFromEnding)
{
    EXPECT_EXIT(
        {
            startAsFromATerminal();
            Ending ending(quick);
            ending.salvage = [] { std::this_thread::sleep_for(std::chrono::minutes(2)); };
            ending.install();
            ::kill(::getpid(), SIGINT);
            std::this_thread::sleep_for(std::chrono::minutes(2));
            std::abort();
        },
        ::testing::KilledBySignal(SIGINT), "");
}

TEST_F(EndingTest, AHangUpIgnoredAtTheStartStaysIgnoredAndCtrlCStillEndsTheRun)
{
    EXPECT_EXIT(
        {
            startAsFromATerminal();
            // As nohup starts a program, and a shell script its jobs in the background.
            std::signal(SIGHUP, SIG_IGN);
            std::signal(SIGINT, SIG_IGN);
            Ending ending(quick);
            ending.install();
            ::kill(::getpid(), SIGHUP);
            ::kill(::getpid(), SIGINT);
            runUntilAsked(ending);
        },
        ::testing::KilledBySignal(SIGINT), "asked by 2\n");
}

TEST_F(EndingTest, ALostDisplaySavesWithoutItAndEndsWithStatusOne)
{
    for (const bool toldOnTheMainThread : {true, false}) {
        SCOPED_TRACE(toldOnTheMainThread);
        EXPECT_EXIT(
            {
                startAsFromATerminal();
                Ending ending(quick);
                ending.endWithoutDisplay = [] {
                    std::fprintf(stderr, "saved on the %s thread\n",
                                 QThread::currentThread() == qApp->thread() ? "main" : "wrong");
                };
                ending.install();
                ending.watchDisplay();
                if (toldOnTheMainThread)
                    ending.displayLost();
                // As Xlib tells it on the thread of its connection.
                std::thread([&ending] { ending.displayLost(); }).detach();
                QEventLoop loop;
                loop.exec();
                std::abort();
            },
            ::testing::ExitedWithCode(1), "saved on the main thread\n");
    }
}

TEST_F(EndingTest, AMainThreadThatGoesOnHandlingEventsIsNotHeldButIsEndedOnceItHasWorkedTooLong)
{
    struct Case {
        std::chrono::milliseconds working;
        // A run the watch ends says only that it was salvaged.
        const char *says;
    };
    // Three times as long as it may go without an event; then longer than it may take to begin.
    const Case cases[] = {{quick.held * 3, "ended in order\n"}, {std::chrono::minutes(2), "salvaged\n"}};
    for (const Case &each : cases) {
        SCOPED_TRACE(each.says);
        EXPECT_EXIT(
            {
                Ending ending(quick);
                installSayingSalvaged(ending);
                ::kill(::getpid(), SIGTERM);
                workThenEnd(ending, each.working);
            },
            ::testing::KilledBySignal(SIGTERM), each.says);
    }
}

TEST_F(EndingTest, QuitEndsTheRunAsASignalDoesWithinTheSameBoundsWithStatusZero)
{
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held);
        EXPECT_EXIT(
            {
                Ending ending(quick);
                installSayingSalvaged(ending);
                QObject::connect(&ending, &Ending::requested, [&ending, held](int signal) {
                    std::fprintf(stderr, "asked by %d\n", signal);
                    // Held as by a round trip to an X server that does not answer.
                    if (held)
                        std::this_thread::sleep_for(std::chrono::minutes(2));
                    ending.begin();
                    ending.saved();
                    ending.finish(3);
                });
                // As the tray menu's Quit asks.
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
                QCoreApplication::exec();
                std::abort();
            },
            ::testing::ExitedWithCode(held ? 0 : 3), held ? "asked by 0\n.*salvaged\n" : "asked by 0\n");
    }
}
