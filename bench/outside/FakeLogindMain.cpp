// logind's login session, as the tests fake it, on the bus at DBUS_SYSTEM_BUS_ADDRESS:
//   fake-logind DELAY_MS     answers every question about the session DELAY_MS after
//                            it is asked; says "ready" once it owns logind's name and
//                            runs until ended
#include "support/FakeLogind.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray address = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    if (argc != 2 || address.isEmpty()) {
        std::fprintf(stderr, "usage: DBUS_SYSTEM_BUS_ADDRESS=ADDRESS fake-logind DELAY_MS\n");
        return 2;
    }
    vorlune::test::FakeLogind logind(QString::fromUtf8(address));
    logind.setReplyDelay(std::atoi(argv[1]));
    if (!logind.startService()) {
        std::fprintf(stderr, "fake-logind: could not own org.freedesktop.login1\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
