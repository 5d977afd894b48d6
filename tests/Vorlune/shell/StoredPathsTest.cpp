#include "Vorlune/notes/NoteTextDocument.h"
#include "Vorlune/shell/SingleInstance.h"
#include "Vorlune/state/AppSettings.h"
#include "core/automations/ChildSessions.h"
#include "core/automations/DesktopEntry.h"
#include "core/catalog/NameStore.h"
#include "core/tracking/NoteImageFiles.h"
#include "core/tracking/NotesStore.h"
#include "core/tracking/TrackingStore.h"
#include "platform/xdg/XdgAutostart.h"
#include "support/Files.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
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
enum class Kind { linkToFolder, linkToFile, fifo, folder, device, damaged, tooLarge };

const char *nameOf(Kind kind)
{
    switch (kind) {
    case Kind::linkToFolder: return "a link to a folder with files";
    case Kind::linkToFile: return "a link to a file";
    case Kind::fifo: return "a FIFO";
    case Kind::folder: return "a folder";
    case Kind::device: return "a device";
    case Kind::damaged: return "a damaged file";
    case Kind::tooLarge: return "a 200 MB file";
    }
    return "";
}

constexpr qint64 largeSize = 200 * 1024 * 1024;

QByteArray contentOf(const QString &path)
{
    return fileContents(path, "(gone)");
}

// The type of what stands at the path itself, 0 when nothing does.
mode_t typeAt(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

// Opens the note of "k" in the notes folder and types in it, as the note panel does;
// returns all the user is told.
QString useNote(const QString &notesFolder)
{
    NotesStore store(notesFolder);
    QStringList told;
    if (store.startupProblem())
        told << store.startupProblem()->reason;
    store.onProblem = [&](const QString &, const QString &detail) { told << detail; };
    store.onWritten = [&](const QString &, const QString &reason) {
        if (!reason.isEmpty())
            told << reason;
    };
    (void)store.loadMeta(QStringLiteral("k"));
    (void)store.loadContent(QStringLiteral("k"));
    (void)store.saveContent(QStringLiteral("<p>x</p>"), QStringLiteral("k"));
    (void)store.saveMeta(NoteMeta{}, QStringLiteral("k"));
    return told.join(u'\n');
}

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

// A picture all red, as the file format with the fewest bytes writes it.
constexpr const char *redPicture = "P3 2 2 255 255 0 0 255 0 0 255 0 0 255 0 0";

// Shows the note of "k" in the notes folder of `home`, naming an image as `name`, as
// the note panel does; returns why the image is not shown (empty: it is).
QString showImage(const QString &home, const QString &name)
{
    const QString folder = home + "/data/Vorlune/Notes/k.rtfd";
    QDir().mkpath(folder);
    app::NoteTextDocument document;
    document.setNoteFolder(folder);
    document.setHtml("<p><img src=\"" + name.toHtmlEscaped() + "\" width=\"20\" height=\"20\"></p>");
    // Drawn: Qt itself reads nothing for it.
    QImage screen(100, 100, QImage::Format_RGB32);
    screen.fill(Qt::white);
    {
        QPainter painter(&screen);
        document.drawContents(&painter);
    }
    for (int y = 0; y < screen.height(); ++y) {
        for (int x = 0; x < screen.width(); ++x) {
            if (screen.pixelColor(x, y) == Qt::red)
                return {};
        }
    }
    // Read as the note's document reads it, off the main thread.
    const auto bytes = noteimagefiles::read(folder, name);
    if (!bytes)
        return bytes.error();
    return QImage::fromData(*bytes).isNull() ? QStringLiteral("it is no picture") : QString();
}

QString homeOfTracking(const QString &path)
{
    return folderOf(folderOf(folderOf(path)));
}

// Opens the time tracking as the program starts it and records an interval; what the user is told.
QString track(const QString &home)
{
    const QString path = home + "/data/Vorlune/tracking.sqlite";
    auto opened = TrackingStore::openOrSetAside(path);
    QString told = opened.problem ? opened.problem->reason : QString();
    if (opened.store) {
        Interval interval;
        interval.spaceKey = interval.spaceName = interval.displayUuid = QStringLiteral("k");
        interval.startedAt = QDateTime::currentDateTimeUtc();
        if (const auto inserted = opened.store->insert(interval); !inserted)
            told += inserted.error().description();
    }
    return told;
}

// One stored path and what the program does with it.
struct StoredPath {
    const char *name;
    QString (*path)(const QString &home);
    // Uses the path as the program does; returns what the user is told (empty: nothing).
    QString (*use)(const QString &path);
    // What a damaged file there holds; none where any bytes do as well as others.
    const char *damaged = nullptr;
    // A folder is what belongs there: it is used, not refused.
    bool folderBelongs = false;
    // The file is someone else's to keep (an application's entry): a link to a file is followed.
    bool followsLinksToFiles = false;
    // Any size is used: what the file holds is never read, or it grows with the
    // user's history (the time tracking).
    bool anySize = false;
};

// Claims the single instance with its runtime files beside the path; what the user is told.
QString claimInstanceBeside(const QString &path)
{
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(QFileInfo(path).absolutePath()));
    app::SingleInstance instance(QStringLiteral("vorlune-stored-paths"));
    const bool claimed = instance.claim();
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_FALSE(claimed);
    return instance.problem();
}

const StoredPath storedPaths[] = {
    {"desktop names", [](const QString &home) { return home + "/data/Vorlune/desktops.json"; },
     [](const QString &path) {
         NameStore store(path);
         DesktopRecord record;
         record.name = QStringLiteral("Mail");
         store.setRecord(record, QStringLiteral("k"));
         const auto saved = store.saveNow();
         QString told = store.startupProblem() ? store.startupProblem()->reason : QString();
         if (!saved)
             told += saved.error().description();
         return told;
     },
     "{ this is not json"},
    {"preferences", [](const QString &home) { return home + "/config/Vorlune/preferences.json"; },
     [](const QString &path) {
         app::AppSettings settings(path);
         settings.setValue(QStringLiteral("probe"), 1);
         settings.sync();
         return settings.startupProblem() ? settings.startupProblem()->reason : QString();
     },
     "{ this is not json"},
    {"notes folder", [](const QString &home) { return home + "/data/Vorlune/Notes"; }, &useNote, "not a folder",
     true},
    {"note text", [](const QString &home) { return home + "/data/Vorlune/Notes/k.rtfd"; },
     [](const QString &path) { return useNote(folderOf(path)); }, "not a note's folder", true},
    {"note text file", [](const QString &home) { return home + "/data/Vorlune/Notes/k.rtfd/index.html"; },
     [](const QString &path) { return useNote(folderOf(folderOf(path))); }, "\x01\x02\x03 not HTML"},
    {"note placement", [](const QString &home) { return home + "/data/Vorlune/Notes/k.json"; },
     [](const QString &path) { return useNote(folderOf(path)); }, R"({"edge": "left", "edgeOff)"},
    {"image in a note's folder", [](const QString &home) { return home + "/data/Vorlune/Notes/k.rtfd/picture.png"; },
     [](const QString &path) { return showImage(folderOf(folderOf(folderOf(folderOf(folderOf(path))))), "picture.png"); },
     "not a picture"},
    // Pictures elsewhere are never shown in a note, however it names them.
    {"picture named in a note by its path", [](const QString &home) { return home + "/pictures/picture.png"; },
     [](const QString &path) { return showImage(folderOf(folderOf(path)), path); }, redPicture},
    {"picture named in a note by its file URL", [](const QString &home) { return home + "/pictures/picture.png"; },
     [](const QString &path) { return showImage(folderOf(folderOf(path)), QUrl::fromLocalFile(path).toString()); },
     redPicture},
    {"picture named in a note from its folder up", [](const QString &home) { return home + "/data/Vorlune/picture.png"; },
     [](const QString &path) { return showImage(folderOf(folderOf(folderOf(path))), "../../picture.png"); },
     redPicture},
    {"picture named in a note, in the folder the program started in",
     [](const QString &home) { return home + "/started-in/picture.png"; },
     [](const QString &path) {
         const QString before = QDir::currentPath();
         QDir::setCurrent(folderOf(path));
         QString told = showImage(folderOf(folderOf(path)), "picture.png");
         QDir::setCurrent(before);
         return told;
     },
     redPicture},
    // Years of history outgrow the cap of the other files: the database is used at any size.
    {"time tracking", [](const QString &home) { return home + "/data/Vorlune/tracking.sqlite"; },
     [](const QString &path) { return track(homeOfTracking(path)); }, "not a database", false, false, true},
    {"time tracking's log", [](const QString &home) { return home + "/data/Vorlune/tracking.sqlite-wal"; },
     [](const QString &path) { return track(homeOfTracking(path)); }, nullptr, false, false, true},
    {"time tracking's log index", [](const QString &home) { return home + "/data/Vorlune/tracking.sqlite-shm"; },
     [](const QString &path) { return track(homeOfTracking(path)); }, nullptr, false, false, true},
    {"application entry", [](const QString &home) { return home + "/data/applications/k.desktop"; },
     [](const QString &path) {
         const auto entry = DesktopEntry::read(path, QStringLiteral("k"));
         return entry ? QString() : entry.error();
     },
     "\x01\x02\x03 not an entry", false, true},
    {"autostart entry", [](const QString &home) { return home + "/config/autostart/vorlune.desktop"; },
     [](const QString &path) {
         qputenv("XDG_CONFIG_HOME", QFile::encodeName(QFileInfo(path).absolutePath() + "/.."));
         xdg::XdgAutostart autostart(QStringLiteral("/bin/true"));
         // The switch in Settings shows it off: nothing there starts the program.
         QString told = autostart.isOn() ? QString() : QStringLiteral("off");
         // Turned on there, it is refused.
         if (const auto turned = autostart.turn(true); !turned)
             told += turned.error();
         qunsetenv("XDG_CONFIG_HOME");
         return told;
     },
     nullptr, false, true},
    {"single-instance lock", [](const QString &home) { return home + "/runtime/vorlune-stored-paths.lock"; },
     claimInstanceBeside,
     nullptr, false, false, true},
    {"single-instance hand-over socket", [](const QString &home) { return home + "/runtime/vorlune-stored-paths.socket"; },
     claimInstanceBeside},
    {"records of automations' children", [](const QString &home) { return home + "/runtime/vorlune"; },
     [](const QString &path) {
         ChildSessions sessions;
         const auto recorded = sessions.recordIn(path);
         return recorded ? QString() : recorded.error();
     },
     nullptr, true},
};

} // namespace

TEST(StoredPathsTest, WhateverStandsAtAStoredPathIsNeitherFollowedNorWaitedOnNorOverwrittenAndTheUserIsTold)
{
    const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
    for (const StoredPath &stored : storedPaths) {
        for (const Kind kind : {Kind::linkToFolder, Kind::linkToFile, Kind::fifo, Kind::folder, Kind::device,
                                Kind::damaged, Kind::tooLarge}) {
            SCOPED_TRACE(std::string(stored.name) + " as " + nameOf(kind));
            if ((kind == Kind::damaged && !stored.damaged) || (kind == Kind::tooLarge && stored.anySize))
                continue;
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
            case Kind::damaged: writeFile(path, stored.damaged); break;
            case Kind::tooLarge: {
                // Sparse: it takes no room on the disk.
                QFile large(path);
                ASSERT_TRUE(large.open(QIODevice::WriteOnly));
                ASSERT_TRUE(large.resize(largeSize));
                break;
            }
            }
            const mode_t type = typeAt(path);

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
            EXPECT_EQ(QDir(home.filePath("keep")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      QStringList{"a.txt"})
                << "something was written through the link";
            if (kind == Kind::folder && !stored.folderBelongs) {
                EXPECT_EQ(contentOf(path + "/a.txt"), "kept");
            }
            if (kind == Kind::linkToFolder || kind == Kind::linkToFile || kind == Kind::fifo || kind == Kind::device) {
                EXPECT_EQ(typeAt(path), type) << "it was replaced";
            }
            if (kind == Kind::damaged || kind == Kind::tooLarge) {
                // Whole where it was, or set aside beside it.
                const auto whole = [&](const QString &file) {
                    return kind == Kind::damaged ? contentOf(file) == stored.damaged
                                                 : QFileInfo(file).size() == largeSize;
                };
                const QStringList aside = QDir(folderOf(path)).entryList(
                    {QFileInfo(path).fileName() + ".corrupt-*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
                EXPECT_TRUE(whole(path) || (aside.size() == 1 && whole(folderOf(path) + u'/' + aside.front())))
                    << "it was overwritten: " << aside.join(u' ').toStdString();
            }
        }
    }
    if (!runtimeBefore.isEmpty())
        qputenv("XDG_RUNTIME_DIR", runtimeBefore);
}
