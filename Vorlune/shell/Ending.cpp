#include "Vorlune/shell/Ending.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QThread>
#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace vorlune::app {

namespace {

// What the handlers write down the pipes besides a signal's number.
constexpr unsigned char stopCode = 0;
constexpr unsigned char askedCode = 254;
constexpr unsigned char displayLostCode = 255;
// How often the watch looks whether the main thread handled an event.
constexpr std::chrono::milliseconds progressLook{100};

// The one Ending of the process, for the handlers.
std::atomic<Ending *> theEnding = nullptr;
QtMessageHandler previousMessageHandler = nullptr;

void tell(int pipe, unsigned char code)
{
    // A full pipe already holds a request: this one adds nothing.
    [[maybe_unused]] const auto written = ::write(pipe, &code, 1);
}

// A handler never waits on a full pipe; the event loop reads what is there and no more.
bool openPipe(int (&ends)[2], bool readerWaits)
{
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    if (!readerWaits)
        ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    return true;
}

void closePipe(int (&ends)[2])
{
    for (int &end : ends) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

[[noreturn]] void endBy(int signal, int status)
{
    if (signal > 0) {
        // Its default action, so the parent reads the signal, as from any program it ends.
        ::signal(signal, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal);
        ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
        ::raise(signal);
        status = 128 + signal;
    }
    ::_exit(status);
}

void writeLine(const char *line)
{
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line, std::char_traits<char>::length(line));
}

bool onMainThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

void onQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (previousMessageHandler)
        previousMessageHandler(type, context, message);
    // Qt says so and leaves the program at once, from the event loop and from Xlib's handler.
    if (type == QtWarningMsg && message.startsWith(QLatin1String("The X11 connection broke"))) {
        if (Ending *ending = theEnding.load())
            ending->displayLost();
    }
}

int onXlibIoError(Display *)
{
    if (Ending *ending = theEnding.load())
        ending->displayLost();
    // Xlib ends the process when this returns.
    return 0;
}

} // namespace

Ending::Ending(Bounds bounds, QObject *parent) : QObject(parent), m_bounds(bounds)
{
}

Ending::~Ending()
{
    if (m_watch.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_phase = Phase::finished;
        }
        m_changed.notify_all();
        tell(m_watched[1], stopCode);
        m_watch.join();
    }
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == &Ending::onSignal)
            ::signal(signal, SIG_DFL);
    }
    if (theEnding.load() == this) {
        if (previousMessageHandler)
            qInstallMessageHandler(previousMessageHandler);
        theEnding = nullptr;
    }
    delete m_notifier;
    closePipe(m_heard);
    closePipe(m_watched);
}

void Ending::install()
{
    theEnding = this;
    if (!openPipe(m_heard, false) || !openPipe(m_watched, true)) {
        std::perror("Vorlune: the end of the run cannot be watched");
        return;
    }
    m_notifier = new QSocketNotifier(m_heard[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &Ending::heard);
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
    m_watch = std::thread([this] { watch(); });

    struct sigaction action {};
    action.sa_handler = &Ending::onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction before {};
        // Started with nohup: whoever started it wants it to outlive their terminal.
        if (signal == SIGHUP && ::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

void Ending::watchDisplay()
{
    theEnding = this;
    previousMessageHandler = qInstallMessageHandler(&onQtMessage);
    XSetIOErrorHandler(&onXlibIoError);
}

void Ending::onSignal(int signal)
{
    Ending *ending = theEnding.load();
    if (!ending)
        return;
    int none = 0;
    ending->m_signal.compare_exchange_strong(none, signal);
    tell(ending->m_watched[1], static_cast<unsigned char>(signal));
    tell(ending->m_heard[1], static_cast<unsigned char>(signal));
}

void Ending::ask()
{
    tell(m_watched[1], askedCode);
    tell(m_heard[1], askedCode);
}

bool Ending::eventFilter(QObject *watched, QEvent *event)
{
    m_progress.fetch_add(1, std::memory_order_relaxed);
    // Quit from the tray (or any other) ends the run as a signal does, bounded by the
    // watch; the quit the end itself makes passes.
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance() && !m_told && m_watch.joinable()) {
        ask();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void Ending::heard()
{
    std::array<unsigned char, 64> codes{};
    bool signalled = false;
    bool lost = false;
    ssize_t count = 0;
    while ((count = ::read(m_heard[0], codes.data(), codes.size())) > 0) {
        for (ssize_t i = 0; i < count; ++i)
            (codes[size_t(i)] == displayLostCode ? lost : signalled) = true;
    }
    if (lost)
        displayLost();
    if (!signalled || m_told)
        return;
    m_told = true;
    emit requested(m_signal.load());
}

void Ending::begin()
{
    {
        std::lock_guard lock(m_mutex);
        m_phase = std::max(m_phase, Phase::begun);
    }
    m_changed.notify_all();
}

void Ending::saved()
{
    {
        std::lock_guard lock(m_mutex);
        m_phase = std::max(m_phase, Phase::saved);
    }
    m_changed.notify_all();
}

void Ending::finish(int status)
{
    std::fflush(nullptr);
    endBy(m_signal.load(), status);
}

void Ending::finishWithoutDisplay(int status)
{
    m_endingWithoutDisplay = true;
    begin();
    if (endWithoutDisplay)
        endWithoutDisplay();
    saved();
    finish(status);
}

bool Ending::reaches(Phase phase, std::chrono::milliseconds bound)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, bound, [&] { return m_phase >= phase; });
}

bool Ending::beginsWhileWorking()
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point asked = Clock::now();
    Clock::time_point lastProgress = asked;
    quint64 seen = m_progress.load();
    std::unique_lock lock(m_mutex);
    while (m_phase < Phase::begun) {
        const Clock::time_point now = Clock::now();
        if (const quint64 progress = m_progress.load(); progress != seen) {
            seen = progress;
            lastProgress = now;
        }
        if (now - lastProgress >= m_bounds.held || now - asked >= m_bounds.toBegin)
            return false;
        m_changed.wait_for(lock, progressLook);
    }
    return true;
}

void Ending::watch()
{
    unsigned char code = stopCode;
    while (::read(m_watched[0], &code, 1) < 0 && errno == EINTR) {
    }
    if (code == stopCode)
        return;
    if (beginsWhileWorking() && reaches(Phase::saved, m_bounds.toSave) && reaches(Phase::finished, m_bounds.toFinish))
        return;
    endHeld(code == displayLostCode ? 1 : code == askedCode ? 0 : 128 + code);
}

void Ending::endHeld(int status)
{
    writeLine("Vorlune: the run did not end in time; what can be saved off the main thread is saved and it ends\n");
    if (salvage) {
        auto done = std::make_shared<std::atomic<bool>>(false);
        // On a thread of its own: a write that hangs must not keep the process from ending.
        std::thread([this, done] {
            salvage();
            *done = true;
            m_changed.notify_all();
        }).detach();
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, m_bounds.toSalvage, [&] { return done->load(); });
    }
    endBy(m_signal.load(), status);
}

void Ending::displayLost()
{
    const bool first = !m_displayLost.exchange(true);
    if (onMainThread()) {
        // A message of the saving itself passes on.
        if (m_endingWithoutDisplay)
            return;
        // The watch bounds the saving as it bounds a signal's.
        tell(m_watched[1], displayLostCode);
        finishWithoutDisplay(1);
    }
    if (first)
        tell(m_heard[1], displayLostCode);
    // This thread's connection is gone; the main thread or the watch ends the process.
    while (true)
        ::pause();
}

bool Ending::displayAnswers(std::chrono::milliseconds within)
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return true;
    if (xcb_connection_has_error(connection))
        return false;
    const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(connection);
    xcb_flush(connection);
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (true) {
        void *reply = nullptr;
        xcb_generic_error_t *error = nullptr;
        if (xcb_poll_for_reply(connection, cookie.sequence, &reply, &error)) {
            std::free(reply);
            std::free(error);
            return true;
        }
        if (xcb_connection_has_error(connection))
            return false;
        if (std::chrono::steady_clock::now() >= deadline) {
            xcb_discard_reply(connection, cookie.sequence);
            return false;
        }
        // Qt's reader thread takes the reply off the socket; this only looks for it,
        // for half a second at most, once, as the run ends.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace vorlune::app

#include "moc_Ending.cpp"
