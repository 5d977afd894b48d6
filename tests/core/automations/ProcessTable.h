#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QUuid>
#include <chrono>
#include <functional>
#include <thread>

namespace vorlune::testing {

// A word no other process has on its command line, to find a test's children by.
inline QString uniqueSleepSeconds()
{
    return QStringLiteral("1000.%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(8).toULongLong(nullptr, 16));
}

// Live processes (zombies aside) whose command line contains the text.
inline QList<int> processIdsWith(const QString &text)
{
    QList<int> found;
    const QByteArray needle = text.toUtf8();
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        entry.toInt(&isPid);
        if (!isPid)
            continue;
        QFile cmdline("/proc/" + entry + "/cmdline");
        QFile stat("/proc/" + entry + "/stat");
        if (!cmdline.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray state = stat.readAll();
        const qsizetype close = state.lastIndexOf(')');
        if (close >= 0 && state.mid(close + 2, 1) == "Z")
            continue;
        if (cmdline.readAll().replace('\0', ' ').contains(needle))
            found.append(entry.toInt());
    }
    return found;
}

inline int processesWith(const QString &text) { return int(processIdsWith(text).size()); }

// Waits, handling events, until the condition holds or the limit passes.
inline bool eventually(const std::function<bool()> &condition,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(10'000))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace vorlune::testing
