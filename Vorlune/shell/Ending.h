#pragma once

#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class QSocketNotifier;

namespace vorlune::app {

// How a run ends: asked from outside by SIGTERM (the session), SIGINT (Ctrl+C) or
// SIGHUP (the terminal closed), by the user (Quit, which reaches the application as
// its quit event), or the X connection lost.
//
// The request is heard by the event loop, which ends the run in order: what the user
// made is saved, then the rest is taken down. The main thread may be held meanwhile
// (a round trip to a stalled X server, the layout of a huge text, a slow disk): a
// watch on a thread of its own then ends the process, after `salvage` has done what
// is safe off the main thread. A main thread that goes on handling events (keys typed
// faster than it takes them) is working, not held: it has until `toBegin` to begin,
// unless it handles none for `held`. Then it has `toSave` to save and `toFinish` to
// finish. A signal ends the process as its default action does, which a shell reads
// as 128 + its number; Quit ends it with status 0 and the X connection lost with 1.
//
// One per process: the signal handlers reach it.
class Ending : public QObject {
    Q_OBJECT
public:
    struct Bounds {
        // How long the main thread may go without handling an event before it is held.
        std::chrono::milliseconds held{2'000};
        // How long a main thread that keeps handling events may take to begin.
        std::chrono::milliseconds toBegin{15'000};
        std::chrono::milliseconds toSave{20'000};
        std::chrono::milliseconds toFinish{3'000};
        // How long the watch leaves `salvage` before it ends the process anyway.
        std::chrono::milliseconds toSalvage{2'000};
    };

    explicit Ending(Bounds bounds, QObject *parent = nullptr);
    explicit Ending(QObject *parent = nullptr) : Ending(Bounds{}, parent) {}
    ~Ending() override;
    Ending(const Ending &) = delete;
    Ending &operator=(const Ending &) = delete;

    // Hears SIGTERM, SIGINT and SIGHUP from now on; a SIGHUP ignored when the
    // program started (nohup) stays ignored.
    void install();
    // Hears the X connection break, as Qt and Xlib tell it: `endWithoutDisplay` runs
    // on the main thread and the process ends with status 1, X never touched again.
    void watchDisplay();

    // What the watch does before it ends a run whose main thread is held: only what
    // is safe on another thread. Set once, before install().
    std::function<void()> salvage;
    // Saves what can be saved without the display, on the main thread. Set once,
    // before watchDisplay().
    std::function<void()> endWithoutDisplay;

    // The signal that asked for the end; 0 before one came.
    int signal() const { return m_signal.load(); }
    // The user asks the run to end: it ends as a signal has it end, within the same
    // bounds, with status 0. Every quit of the application comes here once install()ed.
    void ask();
    // The main thread begins ending: it saves what the user made next.
    void begin();
    // What the user made is saved.
    void saved();
    // Ends the process as its signal asks (its default action), or with `status`
    // when no signal asked.
    [[noreturn]] void finish(int status = 0);
    // Runs `endWithoutDisplay` within the watch's bounds and ends as finish() does.
    [[noreturn]] void finishWithoutDisplay(int status);

    // Whether the X server answers Qt's connection within `within`: a stalled one
    // must not hold the end. True without an X connection.
    static bool displayAnswers(std::chrono::milliseconds within);

    // The X connection is gone, as told on any thread: ends the run from the main
    // thread, or has the main thread end it and waits.
    void displayLost();

signals:
    // On the main thread, once: `signal` asks the run to end; 0 when the user asked.
    void requested(int signal);

protected:
    // Counts every event the main thread handles, and turns the application's quit into ask().
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Phase { running, begun, saved, finished };

    void heard();
    void watch();
    // Waits until the main thread has reached `phase`, up to `bound`.
    bool reaches(Phase phase, std::chrono::milliseconds bound);
    // Waits until the main thread has begun, while it goes on handling events.
    bool beginsWhileWorking();
    // Ends the process, the main thread being held, with `status` unless a signal asked.
    [[noreturn]] void endHeld(int status);

    static void onSignal(int signal);

    const Bounds m_bounds;
    // The handler writes what it heard to both: the event loop reads one, the watch the other.
    int m_heard[2] = {-1, -1};
    int m_watched[2] = {-1, -1};
    QSocketNotifier *m_notifier = nullptr;
    std::atomic<int> m_signal = 0;
    std::atomic<bool> m_displayLost = false;
    // The events the main thread has handled.
    std::atomic<quint64> m_progress = 0;
    // Main thread only.
    bool m_told = false;
    bool m_endingWithoutDisplay = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Phase m_phase = Phase::running;
    std::thread m_watch;
};

} // namespace vorlune::app
