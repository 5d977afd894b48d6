#include "Vorlune/notes/NoteTextDocument.h"

#include "Vorlune/notes/NoteDocument.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QUrl>
#include <gtest/gtest.h>
#include <functional>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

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

QByteArray png(int width, QColor colour)
{
    QImage image(width, 20, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The names of the files opened in the watched folders, as the kernel tells them.
class OpenedFiles {
public:
    explicit OpenedFiles(const QStringList &folders) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        for (const QString &folder : folders)
            ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN | IN_ACCESS);
    }
    ~OpenedFiles() { ::close(m_fd); }
    OpenedFiles(const OpenedFiles &) = delete;
    OpenedFiles &operator=(const OpenedFiles &) = delete;

    bool watching() const { return m_fd >= 0; }

    QStringList names()
    {
        QStringList opened;
        alignas(inotify_event) char buffer[4096];
        ssize_t count;
        while ((count = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (char *at = buffer; at < buffer + count;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                if (event->len > 0 && !(event->mask & IN_ISDIR) && !opened.contains(QFile::decodeName(event->name)))
                    opened << QFile::decodeName(event->name);
                at += sizeof(inotify_event) + event->len;
            }
        }
        return opened;
    }

private:
    int m_fd;
};

class NoteTextDocumentTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath("note.rtfd"));
        ASSERT_TRUE(QDir(root.path()).mkpath("started-in"));
        put(note + "/cat.png", png(40, Qt::blue));
        put(root.filePath("outside.png"), png(40, Qt::red));
        put(root.filePath("started-in/secret.png"), png(40, Qt::red));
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

    // How many of the note's pixels, drawn as the panel draws it, are of the colour.
    int drawn(QColor colour)
    {
        QImage screen(600, 400, QImage::Format_ARGB32);
        screen.fill(Qt::white);
        document.setTextWidth(screen.width());
        {
            QPainter painter(&screen);
            document.drawContents(&painter);
        }
        int count = 0;
        for (int y = 0; y < screen.height(); ++y) {
            for (int x = 0; x < screen.width(); ++x)
                count += screen.pixelColor(x, y) == colour;
        }
        return count;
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
    EXPECT_TRUE(NoteTextDocument::isStandIn(resource("cat.png"))); // as the layout asks for it
    EXPECT_EQ(drawn(Qt::blue), 0);
    // Unread, the picture keeps its name in the saved text.
    EXPECT_TRUE(NoteDocument::html(document).contains("src=\"cat.png\""));
    ASSERT_TRUE(eventually([&] { return loaded == 1; }, 10000));
    EXPECT_EQ(resource("cat.png").width(), 40);
    EXPECT_EQ(drawn(Qt::blue), 40 * 20);
    // Saved, the note keeps the picture in its text.
    EXPECT_TRUE(NoteDocument::html(document).contains("data:image/png;base64,"));
}

TEST_F(NoteTextDocumentTest, NothingOutsideTheNotesFolderOrSpecialIsEverOpened)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(note + "/pipe.png").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(root.filePath("outside.png"), note + "/out.png"));
    ASSERT_TRUE(QFile::link(root.path(), note + "/up"));
    {
        QFile huge(note + "/huge.png");
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize(200 * 1024 * 1024));
    }
    // The folder the program was started from holds a picture of the same name as one of the note's.
    const QString startedIn = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root.filePath("started-in")));
    OpenedFiles opened({root.path(), root.filePath("started-in"), note});
    ASSERT_TRUE(opened.watching());
    int loaded = 0;
    QObject::connect(&document, &NoteTextDocument::imageLoaded, [&] { ++loaded; });

    const QStringList names = {root.filePath("outside.png"),
                               QUrl::fromLocalFile(root.filePath("outside.png")).toString(),
                               "secret.png",
                               "../outside.png",
                               "../../" + QDir(root.path()).dirName() + "/outside.png",
                               "out.png",
                               "up/outside.png",
                               "pipe.png",
                               "huge.png",
                               "/dev/zero",
                               "file:///etc/passwd",
                               "data:image/png;base64,bm90IGEgcGljdHVyZQ==",
                               "cat.png"};
    QString html = "<p>";
    for (const QString &name : names)
        html += "<img src=\"" + name + "\"> ";
    document.setHtml(html + "</p>");
    // Drawn at once: a pipe or an endless device would have held this thread for ever.
    EXPECT_EQ(drawn(Qt::red), 0);
    ASSERT_TRUE(eventually([&] { return loaded == 1; }, 10000));
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000)) << "a read hangs";
    QCoreApplication::processEvents();
    EXPECT_EQ(loaded, 1);
    // Only the note's own picture shows, and only it was opened.
    EXPECT_EQ(drawn(Qt::red), 0);
    EXPECT_EQ(drawn(Qt::blue), 40 * 20);
    EXPECT_EQ(opened.names(), QStringList{"cat.png"});
    QDir::setCurrent(startedIn);

    // Saved, the names that were not shown stay in the text as they were.
    const QString saved = NoteDocument::html(document);
    for (const QString &name : names.mid(0, names.size() - 1)) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(saved.contains("src=\"" + name + "\""));
    }
    EXPECT_EQ(saved.count("data:image/png;base64,"), 2);
}
