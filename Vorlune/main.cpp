#include "Vorlune/shell/AppDelegate.h"
#include "Vorlune/shell/Ending.h"
#include "Vorlune/state/AppSettings.h"
#include "Vorlune/shell/SingleInstance.h"
#include "Vorlune/widgets/Alerts.h"
#include "Vorlune/widgets/SymbolMark.h"
#include "Vorlune/state/SystemLog.h"
#include "core/common/MemoryRelease.h"
#include "core/voice/AlsaMessages.h"

#include <QApplication>
#include <QThreadPool>
#include <QWidget>
#include <cstdio>
#include <syslog.h>
#include <unistd.h>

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

    // SIGTERM, SIGINT and SIGHUP end the run through the event loop, so shut-down work
    // runs; a watch ends it when the main thread is held.
    vorlune::app::AppDelegate delegate(vorlune::app::AppSettings::shared());
    vorlune::app::Ending ending;
    ending.salvage = [&delegate, &instance] {
        vorlune::app::SystemLog::write(QStringLiteral("Vorlune: held as it was asked to end; ended from a watch"));
        instance.removeSocket();
        delegate.salvage();
    };
    ending.endWithoutDisplay = [&delegate, &instance] {
        delegate.endWithoutDisplay();
        instance.release();
        closelog();
    };
    ending.install();
    ending.watchDisplay();
    // A signal that arrives while a launch alert waits closes it, so the run ends
    // even before the main loop starts.
    bool terminationRequested = false;
    bool displayAnswers = true;
    QObject::connect(&ending, &vorlune::app::Ending::requested, &app, [&terminationRequested, &displayAnswers] {
        terminationRequested = true;
        // A stalled X server would hold every step below: the run then ends without it.
        displayAnswers = vorlune::app::Ending::displayAnswers(std::chrono::milliseconds(500));
        if (displayAnswers) {
            // Every key the X server passed on before the signal goes where it was
            // typed (a note) before anything is saved.
            QGuiApplication::sync();
            while (QWidget *modal = QApplication::activeModalWidget()) {
                if (!modal->close())
                    break;
            }
        }
        QCoreApplication::quit();
    });

    QObject::connect(&instance, &vorlune::app::SingleInstance::reopenRequested, &delegate,
                     &vorlune::app::AppDelegate::reopen);
    delegate.launch();
    const int status = terminationRequested ? 0 : app.exec();
    if (!displayAnswers)
        ending.finishWithoutDisplay(status);
    ending.begin();
    delegate.saveWhatTheUserMade();
    ending.saved();
    // The window manager's names given back and the children of automations ended.
    delegate.terminate();
    // Work the user started that writes (an export) ends whole; what else runs on the
    // pool is quick.
    QThreadPool::globalInstance()->waitForDone();
    // The rest is memory, threads that wait and connections that the system lets go
    // as the process ends: taking it all apart one by one would only keep the user
    // waiting for the quit.
    instance.release();
    closelog();
    // As the signal that asked for the end would, if one did.
    ending.finish(status);
}
