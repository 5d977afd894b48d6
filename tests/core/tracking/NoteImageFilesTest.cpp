/*
 * Checks which files a note's image names may reach. A name is resolved to a path inside the
 * note's folder or refused, and reading applies further limits to what the file is. Each test gets
 * a fresh folder with one picture inside the note and one file outside it.
 */
#include "core/tracking/NoteImageFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vorlune;

namespace {

class NoteImageFilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath("note.rtfd/pictures"));
        put(note + "/pictures/cat.png", "png bytes");
        put(root.filePath("outside.png"), "outside");
    }

    static void put(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir root;
    // Built from root, which therefore has to be declared first.
    const QString note = root.filePath("note.rtfd");
};

} // namespace

// What counts is where a name leads, not how it is written: a relative name, one with dots, an
// absolute path and a file URL all pass when they end at the picture inside. The empty name and
// the dot mean the folder itself, which is no image.
TEST_F(NoteImageFilesTest, OnlyFilesInsideTheNotesFolderMayBeRead)
{
    const QString cat = note + "/pictures/cat.png";
    for (const auto &[name, allowed] : std::vector<std::pair<QString, std::optional<QString>>>{
             {"pictures/cat.png", cat},
             {"pictures/../pictures/cat.png", cat},
             {QUrl::fromLocalFile(cat).toString(), cat},
             {cat, cat},
             {"../outside.png", std::nullopt},
             {root.filePath("outside.png"), std::nullopt},
             {"/dev/zero", std::nullopt},
             {"file:///etc/passwd", std::nullopt},
             {"https://example.org/cat.png", std::nullopt},
             {"data:image/png;base64,AAAA", std::nullopt},
             {"", std::nullopt},
             {".", std::nullopt},
         }) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(noteimagefiles::allowedPath(note, name), allowed);
    }
    EXPECT_EQ(noteimagefiles::read(note, "pictures/cat.png"), QByteArray("png bytes"));
}

TEST_F(NoteImageFilesTest, LinksLeadingOutPipesAndHugeFilesAreNeverRead)
{
    ASSERT_TRUE(QFile::link(root.filePath("outside.png"), note + "/out.png"));
    ASSERT_TRUE(QFile::link(root.path(), note + "/up"));
    // A plain open of a pipe for reading waits until someone writes, so a read without a check on
    // the file type would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(note + "/pipe.png").constData(), 0600), 0);
    {
        QFile huge(note + "/huge.png");
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        // One byte over the limit, made by resizing, so no content has to be written.
        ASSERT_TRUE(huge.resize(noteimagefiles::sizeLimit + 1));
    }
    // Both names look as if they lie inside the note; only following the links shows that they
    // lead out.
    EXPECT_EQ(noteimagefiles::allowedPath(note, "out.png"), std::nullopt);
    EXPECT_EQ(noteimagefiles::allowedPath(note, "up/outside.png"), std::nullopt);
    for (const QString name : {"out.png", "up/outside.png", "pipe.png", "huge.png", "missing.png"}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(noteimagefiles::read(note, name));
    }
}
