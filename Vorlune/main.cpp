#include "Vorlune/shell/AppDelegate.h"
#include "Vorlune/state/AppSettings.h"
#include "Vorlune/shell/SingleInstance.h"
#include "Vorlune/widgets/Alerts.h"
#include "Vorlune/widgets/SymbolMark.h"
#include "Vorlune/state/SystemLog.h"
#include "core/common/MemoryRelease.h"
#include "core/voice/AlsaMessages.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QThreadPool>
#include <QWidget>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <syslog.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

int main(int argc, char **argv)
{
    vorlune::memory::mapLargeBlocksApart();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vorlune"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VORLUNE_VERSION));
    app.setProperty("buildVersion", QStringLiteral(VORLUNE_BUILD));
    // A tray utility: closing a dialog never ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    openlog("Vorlune", LOG_PID, LOG_USER);
    // ALSA's messages go to the log, never to the terminal that started the program.
    vorlune::AlsaMessages::setSink([](const QString &line) { vorlune::app::SystemLog::write(line); });

    vorlune::app::SingleInstance instance;
    if (!instance.claim()) {
        if (instance.problem().isEmpty())
            return 0;
        std::fprintf(stderr, "%s\n", instance.problem().toLocal8Bit().constData());
        QApplication::setWindowIcon(vorlune::app::applicationIcon());
        vorlune::app::LiveAlerts().warn({QStringLiteral("Vorlune cannot start"), instance.problem()});
        return 1;
    }

    // SIGTERM and SIGINT end the run through the event loop, so shut-down work runs.
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe);
    // A signal that arrives while a launch alert waits closes it, so the run ends
    // even before the main loop starts.
    bool terminationRequested = false;
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&terminationRequested, &notifier] {
        notifier.setEnabled(false);
        terminationRequested = true;
        // Every key the X server passed on before the signal goes where it was typed
        // (a note) before anything is saved.
        QGuiApplication::sync();
        while (QWidget *modal = QApplication::activeModalWidget()) {
            if (!modal->close())
                break;
        }
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);

    vorlune::app::AppDelegate delegate(vorlune::app::AppSettings::shared());
    QObject::connect(&instance, &vorlune::app::SingleInstance::reopenRequested, &delegate,
                     &vorlune::app::AppDelegate::reopen);
    delegate.launch();
    const int status = terminationRequested ? 0 : app.exec();
    // Everything the run keeps is saved here, the window manager's names given back
    // and the children of automations ended.
    delegate.terminate();
    // Work the user started that writes (an export) ends whole; what else runs on the
    // pool is quick.
    QThreadPool::globalInstance()->waitForDone();
    // The rest is memory, threads that wait and connections that the system lets go
    // as the process ends: taking it all apart one by one would only keep the user
    // waiting for the quit.
    instance.release();
    std::fflush(nullptr);
    closelog();
    ::_exit(status);
}
