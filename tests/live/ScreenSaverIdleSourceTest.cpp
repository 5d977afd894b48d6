#include "platform/x11/ScreenSaverIdleSource.h"

#include "core/tracking/IdleMonitor.h"

#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

using namespace vorlune;

namespace {

void moveThePointer()
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove_relative"), QStringLiteral("--"),
                                           QStringLiteral("1"), QStringLiteral("1")});
    ASSERT_TRUE(tool.waitForFinished(5000));
    ASSERT_EQ(tool.exitCode(), 0);
}

} // namespace

TEST(ScreenSaverIdleSourceTest, InputResetsTheSecondsSinceInput)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs the test desktop";
    auto source = x11::ScreenSaverIdleSource::open();
    ASSERT_TRUE(source);
    moveThePointer();
    QThread::msleep(1200);
    const double before = source->secondsSinceInput();
    EXPECT_GE(before, 1.0);

    IdleMonitor monitor(1.0, [&] { return source->secondsSinceInput(); });
    monitor.tick();
    EXPECT_TRUE(monitor.isIdle());
    moveThePointer();
    EXPECT_LT(source->secondsSinceInput(), before);
    monitor.tick();
    EXPECT_FALSE(monitor.isIdle());
}

TEST(ScreenSaverIdleSourceTest, DisplayThatCannotBeOpenedGivesNoSource)
{
    EXPECT_FALSE(x11::ScreenSaverIdleSource::open(":987"));
}
