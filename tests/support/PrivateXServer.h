#pragma once

#include <QByteArray>
#include <QProcess>
#include <QTemporaryDir>

namespace vorlune::test {

// An X server of the test's own (Xvfb), with or without the openbox window
// manager, stopped by its process id when the object goes.
class PrivateXServer {
public:
    explicit PrivateXServer(bool withWindowManager);
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer &) = delete;
    PrivateXServer &operator=(const PrivateXServer &) = delete;

    bool isRunning() const { return !m_display.isEmpty(); }
    bool hasWindowManager() const { return m_windowManagerReady; }
    QByteArray displayName() const { return m_display; }
    // Runs a desktop tool against this server and gives its exit code.
    int run(const QStringList &command) const;
    // Stops the server as kill -STOP does, every client's request waiting, or lets it go on.
    void stall(bool stalled);

private:
    // The start of a log the server or window manager wrote in the folder.
    QString readLog(const QString &name) const;

    QTemporaryDir m_folder;
    QProcess m_server;
    QProcess m_windowManager;
    QByteArray m_display;
    bool m_windowManagerReady = false;
};

// A D-Bus bus of the test's own.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

} // namespace vorlune::test
