#include "Vorlune/shell/SingleInstance.h"
#include "Vorlune/state/AppSettings.h"
#include "core/automations/ChildSessions.h"
#include "core/automations/DesktopEntry.h"
#include "core/catalog/NameStore.h"
#include "core/tracking/NotesStore.h"
#include "platform/xdg/XdgAutostart.h"
#include "support/Files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <future>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace vorlune;
using namespace std::chrono_literals;
using vorlune::test::fileContents;
using vorlune::test::writeFile;

namespace {

// What may stand at a path the program keeps or reads, put there by the user or by another program.
enum class Kind { linkToFolder, linkToFile, fifo, folder, device };

const char *nameOf(Kind kind)
{
    switch (kind) {
    case Kind::linkToFolder: return "a link to a folder with files";
    case Kind::linkToFile: return "a link to a file";
    case Kind::fifo: return "a FIFO";
    case Kind::folder: return "a folder";
    case Kind::device: return "a device";
    }
    return "";
}

QByteArray contentOf(const QString &path)
{
    return fileContents(path, "(gone)");
}

// One stored path and what the program does with it.
struct StoredPath {
    const char *name;
    QString (*path)(const QString &home);
    // Uses the path as the program does; returns what the user is told (empty: nothing).
    QString (*use)(const QString &path);
    // A folder is what belongs there: it is used, not refused.
    bool folderBelongs = false;
    // The file is someone else's to keep (an application's entry): a link to a file is followed.
    bool followsLinksToFiles = false;
};

const StoredPath storedPaths[] = {
    {"desktop names", [](const QString &home) { return home + "/data/Vorlune/desktops.json"; },
     [](const QString &path) {
         NameStore store(path);
         DesktopRecord record;
         record.name = QStringLiteral("Mail");
         store.setRecord(record, QStringLiteral("k"));
         const auto saved = store.saveNow();
         EXPECT_FALSE(saved);
         return store.startupProblem() ? store.startupProblem()->reason : QString();
     }},
    {"preferences", [](const QString &home) { return home + "/config/Vorlune/preferences.json"; },
     [](const QString &path) {
         app::AppSettings settings(path);
         settings.setValue(QStringLiteral("probe"), 1);
         settings.sync();
         return settings.startupProblem() ? settings.startupProblem()->reason : QString();
     }},
    {"note text", [](const QString &home) { return home + "/data/Vorlune/Notes/k.rtfd"; },
     [](const QString &path) {
         NotesStore store(QFileInfo(path).absolutePath());
         EXPECT_EQ(store.loadContent(QStringLiteral("k")), QString());
         const auto saved = store.saveContent(QStringLiteral("<p>x</p>"), QStringLiteral("k"));
         return saved ? QString() : saved.error().reason;
     },
     true},
    {"note placement", [](const QString &home) { return home + "/data/Vorlune/Notes/k.json"; },
     [](const QString &path) {
         NotesStore store(QFileInfo(path).absolutePath());
         (void)store.loadMeta(QStringLiteral("k"));
         const auto saved = store.saveMeta(NoteMeta{}, QStringLiteral("k"));
         return saved ? QString() : saved.error().reason;
     }},
    {"application entry", [](const QString &home) { return home + "/data/applications/k.desktop"; },
     [](const QString &path) {
         const auto entry = DesktopEntry::read(path, QStringLiteral("k"));
         return entry ? QString() : entry.error();
     },
     false, true},
    {"autostart entry", [](const QString &home) { return home + "/config/autostart/vorlune.desktop"; },
     [](const QString &path) {
         qputenv("XDG_CONFIG_HOME", QFile::encodeName(QFileInfo(path).absolutePath() + "/.."));
         const bool on = xdg::XdgAutostart(QStringLiteral("/bin/true")).isOn();
         qunsetenv("XDG_CONFIG_HOME");
         // The switch in Settings shows it off: nothing there starts the program.
         return on ? QString() : QStringLiteral("off");
     },
     false, true},
    {"single-instance lock", [](const QString &home) { return home + "/runtime/vorlune-stored-paths.lock"; },
     [](const QString &path) {
         qputenv("XDG_RUNTIME_DIR", QFile::encodeName(QFileInfo(path).absolutePath()));
         app::SingleInstance instance(QStringLiteral("vorlune-stored-paths"));
         const bool claimed = instance.claim();
         qunsetenv("XDG_RUNTIME_DIR");
         EXPECT_FALSE(claimed);
         return instance.problem();
     }},
    {"single-instance hand-over socket", [](const QString &home) { return home + "/runtime/vorlune-stored-paths.socket"; },
     [](const QString &path) {
         qputenv("XDG_RUNTIME_DIR", QFile::encodeName(QFileInfo(path).absolutePath()));
         app::SingleInstance instance(QStringLiteral("vorlune-stored-paths"));
         const bool claimed = instance.claim();
         qunsetenv("XDG_RUNTIME_DIR");
         EXPECT_FALSE(claimed);
         return instance.problem();
     }},
    {"records of automations' children", [](const QString &home) { return home + "/runtime/vorlune"; },
     [](const QString &path) {
         ChildSessions sessions;
         const auto recorded = sessions.recordIn(path);
         return recorded ? QString() : recorded.error();
     },
     true},
};

} // namespace

TEST(StoredPathsTest, WhateverStandsAtAStoredPathIsNeitherFollowedNorWaitedOnAndTheUserIsTold)
{
    const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
    for (const StoredPath &stored : storedPaths) {
        for (const Kind kind : {Kind::linkToFolder, Kind::linkToFile, Kind::fifo, Kind::folder, Kind::device}) {
            SCOPED_TRACE(std::string(stored.name) + " as " + nameOf(kind));
            if (kind == Kind::device && ::geteuid() != 0) {
                std::printf("%s as a device: skipped, making a device takes root\n", stored.name);
                continue;
            }
            QTemporaryDir home;
            ASSERT_TRUE(home.isValid());
            // What the user keeps elsewhere, which no link may make the program touch.
            ASSERT_TRUE(QDir(home.path()).mkpath("keep"));
            writeFile(home.filePath("keep/a.txt"), "kept");
            writeFile(home.filePath("keep.txt"), "kept");
            const QString path = stored.path(home.path());
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
            ::chmod(QFile::encodeName(home.filePath("runtime")).constData(), 0700);
            const QByteArray at = QFile::encodeName(path);
            switch (kind) {
            case Kind::linkToFolder: ASSERT_EQ(::symlink(QFile::encodeName(home.filePath("keep")), at), 0); break;
            case Kind::linkToFile: ASSERT_EQ(::symlink(QFile::encodeName(home.filePath("keep.txt")), at), 0); break;
            case Kind::fifo: ASSERT_EQ(::mkfifo(at, 0600), 0); break;
            case Kind::folder:
                ASSERT_TRUE(QDir().mkpath(path));
                writeFile(path + "/a.txt", "kept");
                break;
            case Kind::device: ASSERT_EQ(::mknod(at, S_IFCHR | 0600, makedev(1, 3)), 0); break;
            }

            // Run aside: a pipe that is waited on would hold the test up for good.
            auto told = std::async(std::launch::async, stored.use, path);
            ASSERT_EQ(told.wait_for(10s), std::future_status::ready) << "it hangs";
            const QString said = told.get();

            const bool belongs = (kind == Kind::folder && stored.folderBelongs)
                || (kind == Kind::linkToFile && stored.followsLinksToFiles);
            if (!belongs) {
                EXPECT_FALSE(said.isEmpty()) << "the user is not told";
            }
            EXPECT_EQ(contentOf(home.filePath("keep/a.txt")), "kept");
            EXPECT_EQ(contentOf(home.filePath("keep.txt")), "kept");
            if (kind == Kind::folder && !stored.folderBelongs) {
                EXPECT_EQ(contentOf(path + "/a.txt"), "kept");
            }
        }
    }
    if (!runtimeBefore.isEmpty())
        qputenv("XDG_RUNTIME_DIR", runtimeBefore);
}
