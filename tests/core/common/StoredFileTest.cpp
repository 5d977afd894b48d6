/*
 * Exercises the storedfile functions on real files in a temporary folder: reading, writing,
 * setting damaged files aside, clearing leftover temporaries and removing trees. Links, pipes,
 * folders and devices are put where a regular file is expected, to pin down what is refused and
 * with which message. Results carry either a value or a reason, and a missing file counts as a
 * successful read without content rather than as a failure. The time is passed in where age or a
 * file name depends on it, which keeps those results repeatable.
 */
#include "core/common/StoredFile.h"

#include "support/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using namespace vorlune;
using vorlune::test::fileContents;
using vorlune::test::writeFile;

namespace {

class StoredFileTest : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running without a usable folder.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    QString path(const QString &name) const { return folder.filePath(name); }

    // GoogleTest builds a new fixture for each test, so tests share no files; the folder is
    // deleted with the fixture.
    QTemporaryDir folder;
    // Fixed and in UTC, since the names of files set aside contain it.
    const QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(9, 30, 5), Qt::UTC);
};

} // namespace

TEST_F(StoredFileTest, ReadsAWholeFileAndNothingWhenThereIsNone)
{
    // The result is nested: value() unwraps the success, and the empty optional inside says there
    // is no such file.
    EXPECT_EQ(storedfile::read(path("absent.json")).value(), std::nullopt);
    writeFile(path("names.json"), "{\"a\": 1}");
    EXPECT_EQ(storedfile::read(path("names.json")).value(), QByteArray("{\"a\": 1}"));
    // An empty file must stay distinct from a missing one: it gives empty bytes, not an empty
    // optional.
    writeFile(path("empty.json"), "");
    EXPECT_EQ(storedfile::read(path("empty.json")).value(), QByteArray(""));
}

TEST_F(StoredFileTest, RefusesToReadWhatIsNoRegularFileOrTooLarge)
{
    writeFile(path("target"), "secret");
    ASSERT_TRUE(QFile::link(path("target"), path("link.json")));
    ASSERT_TRUE(QDir(folder.path()).mkdir("folder.json"));
    // A pipe without a writer would block a plain read for ever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.json")).constData(), 0600), 0);
    writeFile(path("large.json"), QByteArray(2048, 'x'));

    for (const auto &[file, reason] : std::vector<std::pair<QString, QString>>{
             {path("link.json"), "it is a symbolic link, which Vorlune does not follow"},
             {path("folder.json"), "it is a folder"},
             {path("pipe.json"), "it is not a regular file"},
             {QStringLiteral("/dev/zero"), "it is not a regular file"},
         }) {
        SCOPED_TRACE(file.toStdString());
        const auto read = storedfile::read(file);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), reason);
    }
    // The limit is inclusive: 2048 bytes pass at 2048 and are refused at 2047.
    EXPECT_TRUE(storedfile::read(path("large.json"), 2048));
    const auto large = storedfile::read(path("large.json"), 2047);
    ASSERT_FALSE(large);
    EXPECT_TRUE(large.error().startsWith("it is larger than"));
}

TEST_F(StoredFileTest, AHeadIsReadToItsLimitAndRefusedWhereAWholeReadIs)
{
    writeFile(path("lines"), "first\nsecond\n");
    ASSERT_TRUE(QFile::link(path("lines"), path("link")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);

    // Unlike a whole read, a longer file is cut rather than refused: 8 bytes are "first\n" and two
    // more. The full 13 bytes come back at a limit of 13 or above.
    EXPECT_EQ(storedfile::readHead(path("lines"), 8).value(), QByteArray("first\nse"));
    EXPECT_EQ(storedfile::readHead(path("lines"), 13).value(), QByteArray("first\nsecond\n"));
    EXPECT_EQ(storedfile::readHead(path("lines"), 100).value(), QByteArray("first\nsecond\n"));
    EXPECT_EQ(storedfile::readHead(path("none"), 8).value(), std::nullopt);
    EXPECT_FALSE(storedfile::readHead(path("link"), 8));
    EXPECT_FALSE(storedfile::readHead(path("pipe"), 8));
}

TEST_F(StoredFileTest, WritesWholeAndPrivatelyKeepingTheModeOfAnExistingFile)
{
    const QString file = path("sub/names.json");
    // The folder "sub" does not exist yet, so the write has to create it.
    ASSERT_TRUE(storedfile::write(file, "first"));
    EXPECT_EQ(fileContents(file), "first");
    struct stat info{};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions. A new file is open
    // to its owner alone.
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    ::chmod(QFile::encodeName(file).constData(), 0640);
    ASSERT_TRUE(storedfile::write(file, "second"));
    EXPECT_EQ(fileContents(file), "second");
    // Read again, because a write that replaces the file with a new one must carry the changed
    // mode over.
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // No temporary is left next to it.
    EXPECT_EQ(QDir(path("sub")).entryList(QDir::Files | QDir::Hidden), QStringList{"names.json"});
}

TEST_F(StoredFileTest, AWriteThatRunsOutOfRoomKeepsTheWholeEarlierFileAndLeavesNoTemporary)
{
    const QString file = path("note.html");
    ASSERT_TRUE(storedfile::write(file, "<p>earlier</p>"));
    std::expected<void, storedfile::Failure> written;
    {
        // Lives only in this block, so the checks afterwards run without the cap. The 4096 bytes
        // exceed its 64, and the write has to report the system's EFBIG text.
        const test::FileSizeCap full(64);
        written = storedfile::write(file, QByteArray(4096, 'x'));
    }
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), QString::fromLocal8Bit(std::strerror(EFBIG)));
    EXPECT_EQ(fileContents(file), "<p>earlier</p>");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"note.html"});
}

TEST_F(StoredFileTest, NeverWritesThroughALinkOrOverAFolder)
{
    writeFile(path("passwd"), "root:x:0:0");
    ASSERT_TRUE(QFile::link(path("passwd"), path("names.json")));
    const auto written = storedfile::write(path("names.json"), "{}");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "it is a symbolic link, which Vorlune does not follow");
    EXPECT_EQ(fileContents(path("passwd")), "root:x:0:0");
    // An unchanged target is not enough: replacing the link with a new file would also leave the
    // target alone, but lose the link.
    EXPECT_TRUE(QFileInfo(path("names.json")).isSymLink());

    ASSERT_TRUE(QDir(folder.path()).mkdir("folder.json"));
    EXPECT_FALSE(storedfile::write(path("folder.json"), "{}"));
    EXPECT_TRUE(QFileInfo(path("folder.json")).isDir());
}

TEST_F(StoredFileTest, AFolderIsUsedOnlyWhenItIsOneItself)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir("Notes"));
    ASSERT_TRUE(QFile::link(path("Notes"), path("Linked")));
    writeFile(path("File"), "x");
    // An empty string means no objection. A missing folder gets none either, so callers cannot
    // take this as proof that the folder exists.
    EXPECT_EQ(storedfile::folderRefusal(path("Notes")), QString());
    EXPECT_EQ(storedfile::folderRefusal(path("Missing")), QString());
    EXPECT_EQ(storedfile::folderRefusal(path("Linked")), "it is a symbolic link, which Vorlune does not follow");
    EXPECT_EQ(storedfile::folderRefusal(path("File")), "it is not a folder");
}

TEST_F(StoredFileTest, SetsADamagedFileAsideNeverOverAnEarlierOne)
{
    writeFile(path("names.json"), "damaged once");
    const auto first = storedfile::setAside(path("names.json"), now);
    ASSERT_TRUE(first);
    // The suffix is the given time with hyphens in place of colons.
    EXPECT_EQ(*first, path("names.json.corrupt-2026-03-01T09-30-05Z"));
    writeFile(path("names.json"), "damaged twice");
    const auto second = storedfile::setAside(path("names.json"), now);
    ASSERT_TRUE(second);
    // The same second gives the same name, so a counter is added rather than the first copy being
    // overwritten.
    EXPECT_EQ(*second, path("names.json.corrupt-2026-03-01T09-30-05Z-2"));
    EXPECT_EQ(fileContents(*first), "damaged once");
    EXPECT_EQ(fileContents(*second), "damaged twice");
    EXPECT_FALSE(QFileInfo::exists(path("names.json")));
    // The file was moved away by the second call, and setting aside a missing file is a failure.
    EXPECT_FALSE(storedfile::setAside(path("names.json"), now));
}

TEST_F(StoredFileTest, RemovesOnlyStaleTemporariesOfTheNamedFiles)
{
    // An hour old, so age spares none of the files in this loop and their names alone decide.
    const QDateTime old = now.addSecs(-3600);
    for (const char *name : {"names.json.Ab12Cd", "names.json.zzzzzz", "other.json.Ab12Cd", "names.json.toolong1",
                                "names.json", "names.json.corrupt-x"}) {
        writeFile(path(name), "x");
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Qt can set a file's time only while the file is open.
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    writeFile(path("names.json.fresh1"), "being written");
    QFile fresh(path("names.json.fresh1"));
    ASSERT_TRUE(fresh.open(QIODevice::ReadWrite));
    // Its name fits a temporary, but at five seconds old it may belong to a write still under way.
    ASSERT_TRUE(fresh.setFileTime(now.addSecs(-5), QFileDevice::FileModificationTime));

    // The two removed are names.json.Ab12Cd and names.json.zzzzzz: a listed name, a dot and six
    // characters. "toolong1" has eight, and other.json is not listed.
    EXPECT_EQ(storedfile::removeStaleTemporaries(folder.path(), {"names.json"}, now), 2);
    QStringList left = QDir(folder.path()).entryList(QDir::Files);
    left.sort();
    EXPECT_EQ(left, (QStringList{"names.json", "names.json.corrupt-x", "names.json.fresh1", "names.json.toolong1",
                                 "other.json.Ab12Cd"}));
}

TEST(StoredFileProblemTest, SaysWhereTheFileIsAndWhatWasKept)
{
    // The third field is where the damaged file was kept. With a path, the message says so;
    // without one, it says the file was left as it is and that changes will not be saved there.
    const storedfile::Problem damaged{"/d/names.json", "not JSON", "/d/names.json.corrupt-1"};
    EXPECT_EQ(damaged.title("Your desktop names"), "Your desktop names could not be read");
    EXPECT_EQ(damaged.detail("an empty list"), "The file /d/names.json was damaged (not JSON). It was kept at "
                                               "/d/names.json.corrupt-1 and Vorlune started with an empty list.");
    const storedfile::Problem refused{"/d/names.json", "it is a folder", std::nullopt};
    EXPECT_EQ(refused.detail("an empty list"),
              "/d/names.json could not be used: it is a folder. It was left as it is and Vorlune started with an "
              "empty list; changes are not saved there until it is repaired or moved away.");
}

TEST_F(StoredFileTest, RemovingAFolderNeverFollowsALinkAtItOrInIt)
{
    ASSERT_TRUE(QDir(folder.path()).mkpath("keep/inner"));
    writeFile(path("keep/inner/a.txt"), "kept");
    writeFile(path("keep.txt"), "kept");
    ASSERT_TRUE(QDir(folder.path()).mkpath("tree/sub"));
    writeFile(path("tree/sub/b.txt"), "goes");
    // Links to a folder and to a file, both leading out of the tree: removal must delete the links
    // and leave what they point to.
    ASSERT_TRUE(QFile::link(path("keep"), path("tree/sub/folder-link")));
    ASSERT_TRUE(QFile::link(path("keep.txt"), path("tree/file-link")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("tree/pipe")).constData(), 0600), 0);
    ASSERT_TRUE(storedfile::removeTree(path("tree")));
    EXPECT_FALSE(QFileInfo::exists(path("tree")));

    ASSERT_TRUE(QFile::link(path("keep"), path("link")));
    ASSERT_TRUE(storedfile::removeTree(path("link")));
    // Asks about the link itself, whereas QFileInfo::exists would answer for its target.
    EXPECT_FALSE(QFileInfo(path("link")).isSymLink());
    EXPECT_EQ(fileContents(path("keep/inner/a.txt")), "kept");
    EXPECT_EQ(fileContents(path("keep.txt")), "kept");
    // Removing what is not there counts as success.
    EXPECT_TRUE(storedfile::removeTree(path("nothing")));
}

TEST_F(StoredFileTest, AFileOthersKeepIsReadThroughALinkButOnlyWhenItIsARegularFile)
{
    writeFile(path("entry"), "[Desktop Entry]");
    ASSERT_TRUE(QFile::link(path("entry"), path("link")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(path("pipe"), path("link-to-pipe")));
    ASSERT_TRUE(QDir(folder.path()).mkpath("folder"));
    const auto read = storedfile::readFollowingLinks(path("link"), 1024);
    // The outer test is for a read without error, the inner one for a file that was found; both
    // must hold before the double dereference below.
    ASSERT_TRUE(read && *read);
    EXPECT_EQ(**read, "[Desktop Entry]");
    // Following links does not loosen the type check: a pipe is refused whether it is named
    // directly or reached through a link.
    for (const char *refused : {"pipe", "link-to-pipe", "folder"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(storedfile::readFollowingLinks(path(refused), 1024));
    }
    // The entry has 15 bytes, so a limit of 4 refuses it rather than cutting it short.
    EXPECT_FALSE(storedfile::readFollowingLinks(path("entry"), 4));
    EXPECT_FALSE(storedfile::readFollowingLinks("/dev/zero", 1024));
    const auto missing = storedfile::readFollowingLinks(path("missing"), 1024);
    // A missing file is again a success holding an empty optional, unlike the refusals above.
    ASSERT_TRUE(missing);
    EXPECT_FALSE(*missing);
}
