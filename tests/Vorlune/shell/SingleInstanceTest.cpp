#include "Vorlune/shell/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUuid>
#include <gtest/gtest.h>

using vorlune::app::SingleInstance;

TEST(SingleInstanceTest, ASecondInstanceAsksTheFirstToReopenAndLeaves)
{
    const QString name = QStringLiteral("vorlune-test-") + QUuid::createUuid().toString(QUuid::Id128);
    SingleInstance first(name);
    ASSERT_TRUE(first.claim());
    int reopened = 0;
    QObject::connect(&first, &SingleInstance::reopenRequested, [&] { ++reopened; });

    SingleInstance second(name);
    EXPECT_FALSE(second.claim());

    QElapsedTimer timer;
    timer.start();
    while (reopened == 0 && timer.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(reopened, 1);
}

TEST(SingleInstanceTest, TheLockOfAnEndedInstanceIsFree)
{
    const QString name = QStringLiteral("vorlune-test-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        SingleInstance first(name);
        ASSERT_TRUE(first.claim());
    }
    SingleInstance next(name);
    EXPECT_TRUE(next.claim());
}
