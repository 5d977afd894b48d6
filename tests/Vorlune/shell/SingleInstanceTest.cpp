/*
 * Makes two instances claim one name within a single process and checks which of them wins, what
 * the loser passes on and what it reports. The lock and the socket are files named after the
 * instance in the folder XDG_RUNTIME_DIR gives. The lock settles the claim, and the socket carries
 * the request to reopen. A fresh UUID in each name keeps the tests apart from one another and from
 * a running program.
 */
#include "Vorlune/shell/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>
#include <sys/stat.h>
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
    // Events are processed here so that the request can be delivered. The limit of 10 seconds
    // turns a lost request into a failed check below instead of an endless loop.
    while (reopened == 0 && timer.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(reopened, 1);
}

TEST(SingleInstanceTest, TheLockOfAnEndedInstanceIsFree)
{
    const QString name = QStringLiteral("vorlune-test-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        // The inner block ends this instance, and with it its hold on the lock, before the next
        // one claims.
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
    // The parent is certainly alive and the host name is this machine's, so a claim that judged by
    // the content, not by a lock held on the file, would be refused.
    left.write(QByteArray::number(qint64(::getppid())) + "\nvorlune\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    left.close();

    SingleInstance first(name);
    EXPECT_TRUE(first.claim());
    EXPECT_TRUE(first.problem().isEmpty());
    SingleInstance second(name);
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(second.problem().isEmpty());
    // qgetenv gives an empty array for an unset variable too, so both cases end up unset.
    if (runtimeBefore.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", runtimeBefore);
}

TEST(SingleInstanceTest, ASecondLaunchThatCannotReachTheFirstSaysWhy)
{
    enum class AtSocket { nothing, fifo, linkToAnotherSocket };
    for (const AtSocket at : {AtSocket::nothing, AtSocket::fifo, AtSocket::linkToAnotherSocket}) {
        SCOPED_TRACE(int(at));
        const QString name = QStringLiteral("vorlune-test-") + QUuid::createUuid().toString(QUuid::Id128);
        QTemporaryDir runtime;
        ASSERT_TRUE(runtime.isValid());
        const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        SingleInstance first(name);
        ASSERT_TRUE(first.claim());
        int reopened = 0;
        QObject::connect(&first, &SingleInstance::reopenRequested, [&] { ++reopened; });
        // The first one's socket taken away, as a user tidying the folder would, and
        // something else put in its place.
        const QByteArray socket = QFile::encodeName(runtime.filePath(name + QStringLiteral(".socket")));
        // A listening Unix socket stays reachable under its new name, so in the link case a claim
        // that followed the link would reach the first instance and raise the count.
        ASSERT_TRUE(QFile::rename(QFile::decodeName(socket), runtime.filePath(QStringLiteral("moved.socket"))));
        if (at == AtSocket::fifo) {
            ASSERT_EQ(::mkfifo(socket.constData(), 0600), 0);
        }
        if (at == AtSocket::linkToAnotherSocket) {
            // The target is relative, so it resolves within the runtime folder.
            ASSERT_EQ(::symlink("moved.socket", socket.constData()), 0);
        }

        SingleInstance second(name);
        EXPECT_FALSE(second.claim());
        EXPECT_TRUE(second.problem().contains(QStringLiteral("could not reach it"))) << second.problem().toStdString();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
        // Whatever a link points to is never asked.
        EXPECT_EQ(reopened, 0);
        if (runtimeBefore.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", runtimeBefore);
    }
}
