#include "Vorlune/shell/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>
#include <unistd.h>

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
    while (reopened == 0 && timer.elapsed() < 10'000)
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

TEST(SingleInstanceTest, ALockFileNobodyHoldsIsTakenWhateverItSays)
{
    // What a run that crashed, or an older version, left: a living process's id.
    const QString name = QStringLiteral("vorlune-test-") + QUuid::createUuid().toString(QUuid::Id128);
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QFile left(runtime.filePath(name + QStringLiteral(".lock")));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write(QByteArray::number(qint64(::getppid())) + "\nvorlune\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    left.close();

    SingleInstance first(name);
    EXPECT_TRUE(first.claim());
    EXPECT_TRUE(first.problem().isEmpty());
    SingleInstance second(name);
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(second.problem().isEmpty());
    if (runtimeBefore.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", runtimeBefore);
}
