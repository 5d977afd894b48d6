#include <QCoreApplication>
#include <gmock/gmock.h>

// Every test program gets a Qt application object, so timers, signals and
// QSettings behave as they do in the running program.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
