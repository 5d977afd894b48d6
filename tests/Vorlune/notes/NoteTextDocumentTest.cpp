#include "Vorlune/notes/NoteTextDocument.h"

#include "Vorlune/notes/NoteDocument.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <functional>

#include <sys/stat.h>

using namespace vorlune::app;

namespace {

// Handles events until the condition holds or the limit passes.
bool eventually(const std::function<bool()> &condition, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

QByteArray png(int width)
{
    QImage image(width, 2, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class NoteTextDocumentTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath("note.rtfd"));
        put(note + "/cat.png", png(5));
        put(root.filePath("outside.png"), png(7));
        document.setNoteFolder(note);
    }

    static void put(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QImage resource(const QString &name) const
    {
        return document.resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
    }

    QTemporaryDir root;
    const QString note = root.filePath("note.rtfd");
    NoteTextDocument document;
};

} // namespace

TEST_F(NoteTextDocumentTest, AnImageInTheNotesFolderJoinsTheTextOnceRead)
{
    int loaded = 0;
    QObject::connect(&document, &NoteTextDocument::imageLoaded, [&] { ++loaded; });
    // Nothing is read on this thread: the text shows at once, the picture joins it when read.
    document.setHtml("<p>cat <img src=\"cat.png\"></p>");
    EXPECT_TRUE(resource("cat.png").isNull()); // as the layout asks for it
    ASSERT_TRUE(eventually([&] { return loaded == 1; }, 10000));
    EXPECT_EQ(resource("cat.png").width(), 5);
    // Saved, the note keeps the picture in its text.
    EXPECT_TRUE(NoteDocument::html(document).contains("data:image/png;base64,"));
}

TEST_F(NoteTextDocumentTest, NothingOutsideTheNotesFolderOrSpecialIsEverOpened)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(note + "/pipe.png").constData(), 0600), 0);
    int loaded = 0;
    QObject::connect(&document, &NoteTextDocument::imageLoaded, [&] { ++loaded; });
    QElapsedTimer timer;
    timer.start();
    document.setHtml("<p><img src=\"" + root.filePath("outside.png") + "\"><img src=\"/dev/zero\">"
                     "<img src=\"file:///etc/passwd\"><img src=\"../outside.png\"><img src=\"pipe.png\"></p>");
    const QString html = NoteDocument::html(document);
    // A pipe or an endless device would have held this thread for ever.
    EXPECT_LT(timer.elapsed(), 60'000);
    EXPECT_FALSE(eventually([&] { return loaded > 0; }, 1000));
    EXPECT_TRUE(resource(root.filePath("outside.png")).isNull());
    EXPECT_TRUE(resource("/dev/zero").isNull());
    // The names stay in the text as they were.
    EXPECT_TRUE(html.contains("/dev/zero"));
    EXPECT_FALSE(html.contains("data:image"));
}
