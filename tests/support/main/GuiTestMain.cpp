#include <QApplication>
#include <gmock/gmock.h>

// Widget and live tests need a full application object. Widget tests draw offscreen;
// live tests use the test desktop, or offscreen without a display.
int main(int argc, char **argv)
{
#ifdef VORLUNE_ON_TEST_DESKTOP
    const bool offscreen = qEnvironmentVariableIsEmpty("DISPLAY");
#else
    const bool offscreen = true;
#endif
    if (offscreen && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
