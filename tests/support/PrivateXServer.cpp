#include "support/PrivateXServer.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <csignal>

namespace vorlune::test {

namespace {

// How long the server and its window manager may take to be ready: seconds more
// than they need, as a busy machine running other desktops slows both.
constexpr int startSeconds = 20;

} // namespace

PrivateXServer::PrivateXServer(bool withWindowManager)
{
    const QString displayFile = m_folder.filePath("display");
    QElapsedTimer timer;
    timer.start();
    // A server that ends before it gives its display is started again while time
    // is left; what it said goes to the test's output if none comes.
    while (m_display.isEmpty() && timer.elapsed() < startSeconds * 1000) {
        // exec keeps the shell's process id, so the server is stopped by that id.
        // Without -noreset, a server whose last client leaves starts over and drops
        // whoever is connecting meanwhile: a client of another test that still knew
        // the display number, then gone, would leave openbox no display to open.
        m_server.start("sh",
                       {"-c", "exec Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>\"$0\" 2>>\"$1\"",
                        displayFile, m_folder.filePath("xvfb.log")});
        if (!m_server.waitForStarted(5000))
            return;
        while (m_display.isEmpty() && timer.elapsed() < startSeconds * 1000) {
            QFile file(displayFile);
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray number = file.readAll().trimmed();
                if (!number.isEmpty())
                    m_display = ":" + number;
            }
            if (m_display.isEmpty() && m_server.waitForFinished(20))
                break;
        }
    }
    if (m_display.isEmpty()) {
        qWarning().noquote() << "Xvfb gave no display:" << readLog("xvfb.log");
        return;
    }
    if (!withWindowManager)
        return;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", QString::fromLatin1(m_display));
    m_windowManager.setProcessEnvironment(environment);
    // openbox tells why it ends on its standard output.
    m_windowManager.setProcessChannelMode(QProcess::MergedChannels);
    m_windowManager.setStandardOutputFile(m_folder.filePath("wm.log"));
    m_windowManager.start("openbox", {"--sm-disable"});
    if (!m_windowManager.waitForStarted(5000))
        return;
    timer.restart();
    while (timer.elapsed() < startSeconds * 1000) {
        QProcess check;
        check.setProcessEnvironment(environment);
        check.start("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"});
        check.waitForFinished(2000);
        if (check.readAllStandardOutput().contains("window id")) {
            m_windowManagerReady = true;
            return;
        }
        if (m_windowManager.waitForFinished(20))
            break;
    }
    qWarning().noquote() << "openbox did not start on" << m_display << ":" << readLog("wm.log");
}

QString PrivateXServer::readLog(const QString &name) const
{
    QFile file(m_folder.filePath(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.read(4096)) : QString();
}

void PrivateXServer::stall(bool stalled)
{
    if (m_server.state() != QProcess::NotRunning)
        ::kill(pid_t(m_server.processId()), stalled ? SIGSTOP : SIGCONT);
}

PrivateXServer::~PrivateXServer()
{
    // A stopped server would hold its end.
    stall(false);
    for (QProcess *process : {&m_windowManager, &m_server}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(3000)) {
            process->kill();
            process->waitForFinished(3000);
        }
    }
}

int PrivateXServer::run(const QStringList &command) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", QString::fromLatin1(m_display));
    process.setProcessEnvironment(environment);
    process.start(command.front(), command.mid(1));
    if (!process.waitForFinished(10'000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

PrivateBus::PrivateBus()
{
    m_daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    // A busy machine may take seconds to start it.
    if (!m_daemon.waitForStarted(30'000))
        return;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30'000 && !m_daemon.canReadLine())
        m_daemon.waitForReadyRead(100);
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

PrivateBus::~PrivateBus()
{
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(3000)) {
        m_daemon.kill();
        m_daemon.waitForFinished(3000);
    }
}

} // namespace vorlune::test
