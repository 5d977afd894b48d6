/*
 * Checks what a paste gets from the X11 selection, with each owner run as a separate program on a
 * private X server. A test starts an owner through own(), which returns once the server reports
 * the selection as held, then calls read(), which opens a new Reader and waits for its callback.
 * What the owner prints comes back through asked(), so requests can be compared as well as
 * results. One server serves the whole suite, so each owner has to be gone before the next one
 * starts.
 */
#include "platform/x11/X11SelectionReader.h"
#include "support/PrivateXServer.h"
#include "support/WaitUntil.h"

#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUrl>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace vorlune;
using namespace vorlune::test;
using Reader = x11::X11SelectionReader;

namespace {

// The owners of the selection, each a program of its own on an X server of the test's.
class X11SelectionReaderTest : public testing::Test {
protected:
    static void SetUpTestSuite() { server = std::make_unique<PrivateXServer>(false); }
    static void TearDownTestSuite() { server.reset(); }

    // Also called by hand at the end of each loop turn, so it may run again with an owner already
    // killed. m_owner stays set and is replaced by the next own().
    void TearDown() override
    {
        if (m_owner) {
            m_owner->kill();
            m_owner->waitForFinished(5'000);
        }
        // The server gives up a dead client's selections in its own time. Without this wait the
        // next own() could see the old owner still holding the selection and return too early.
        waitUntil([&] { return !isOwned(XA_PRIMARY) && !isOwned(clipboard()); });
    }

    // Starts an owner with these arguments and waits until it holds the selection.
    testing::AssertionResult own(const QStringList &arguments)
    {
        m_owner = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The owner inherits this process's environment, so both values are overridden: DISPLAY
        // sends it to the private server, and xcb makes Qt speak X11 whatever the session uses.
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(server->displayName()));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_owner->setProcessEnvironment(environment);
        // Keeps error output, such as Qt warnings, out of the lines asked() splits into targets.
        m_owner->setProcessChannelMode(QProcess::SeparateChannels);
        m_owner->start(QStringLiteral(VORLUNE_CLIPBOARD_OWNER), arguments);
        const Atom selection = arguments.contains(QStringLiteral("--primary")) ? XA_PRIMARY : clipboard();
        if (!waitUntil([&] { return isOwned(selection); }, 30'000))
            return testing::AssertionFailure() << "the owner did not take the selection";
        return testing::AssertionSuccess();
    }

    // What the owner was asked for, a target a line.
    QStringList asked()
    {
        // Reading drains the process's buffer, so the output gathers in m_heard and a second call
        // still returns the full list.
        m_heard += m_owner ? m_owner->readAllStandardOutput() : QByteArray();
        return QString::fromLatin1(m_heard).split(u'\n', Qt::SkipEmptyParts);
    }

    // An answer can come without data, as tooLarge does, so tests check the pointer before using
    // it.
    struct Read {
        Reader::Outcome outcome = Reader::Outcome::nothing;
        std::unique_ptr<QMimeData> data;
    };

    // Reads as a paste does, waiting for the answer however long it takes.
    std::optional<Read> read(Reader::Selection selection, const QStringList &formats,
                             qsizetype largest = 64 * 1024 * 1024)
    {
        Reader reader(server->displayName());
        if (!reader.isConnected())
            return std::nullopt;
        // Stays empty if the callback has not run within the minute below, which a caller can tell
        // from an answer of nothing.
        std::optional<Read> answer;
        reader.read(selection, formats, 0, largest, [&](Reader::Outcome outcome, std::unique_ptr<QMimeData> data) {
            answer = Read{outcome, std::move(data)};
        });
        waitUntil([&] { return answer.has_value(); }, 60'000);
        return answer;
    }

    // Each call overwrites the same file, so only the latest content is there to be offered.
    QString file(const QByteArray &bytes)
    {
        const QString path = m_files.filePath(QStringLiteral("copied.txt"));
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        return path;
    }

    static Atom clipboard() { return XInternAtom(display(), "CLIPBOARD", False); }
    // The connection opens on first use and serves every later test, so the server must already be
    // up by then.
    static Display *display()
    {
        static Display *const open = XOpenDisplay(server->displayName().constData());
        return open;
    }
    static bool isOwned(Atom selection) { return XGetSelectionOwner(display(), selection) != None; }

    static inline std::unique_ptr<PrivateXServer> server;
    std::unique_ptr<QProcess> m_owner;
    QByteArray m_heard;
    QTemporaryDir m_files;
};

const QStringList textFormats{QStringLiteral("text/plain"), QStringLiteral("text/uri-list")};
const QStringList noteFormats{QStringLiteral("text/html"), QStringLiteral("text/plain"), QStringLiteral("image/png"),
                              QStringLiteral("text/uri-list")};

} // namespace

TEST_F(X11SelectionReaderTest, TextOnTheClipboardOrTheSelectionComesWhole)
{
    ASSERT_TRUE(server->isRunning());
    // The accents take two bytes each in UTF-8 and the wave takes four, so bytes read as Latin-1
    // would not compare equal.
    const QString copied = QStringLiteral("Harbour tide \u00e9t\u00e9 \U0001F30A");
    for (const auto selection : {Reader::Selection::clipboard, Reader::Selection::primary}) {
        SCOPED_TRACE(selection == Reader::Selection::clipboard ? "clipboard" : "primary");
        QStringList arguments{file(copied.toUtf8())};
        if (selection == Reader::Selection::primary)
            arguments.prepend(QStringLiteral("--primary"));
        ASSERT_TRUE(own(arguments));
        const auto answer = read(selection, textFormats);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->outcome, Reader::Outcome::received);
        ASSERT_TRUE(answer->data);
        EXPECT_EQ(answer->data->text(), copied);
        TearDown();
    }
}

// Megabytes come in pieces; more than the paste takes comes to nothing kept.
TEST_F(X11SelectionReaderTest, ALongTextComesInPiecesUpToWhatThePasteTakes)
{
    ASSERT_TRUE(server->isRunning());
    // 3 MiB is 3,145,728 bytes: under read()'s default limit of 64 MiB, over the 1,048,576 given
    // to the second read.
    const QByteArray line = QByteArray("E").repeated(3 * 1024 * 1024);
    ASSERT_TRUE(own({file(line)}));
    const auto whole = read(Reader::Selection::clipboard, textFormats);
    ASSERT_TRUE(whole && whole->data);
    EXPECT_EQ(whole->outcome, Reader::Outcome::received);
    // Compared inside EXPECT_TRUE so that a mismatch does not print millions of characters.
    EXPECT_TRUE(whole->data->text() == QString::fromLatin1(line));
    const auto cut = read(Reader::Selection::clipboard, textFormats, 1024 * 1024);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->outcome, Reader::Outcome::tooLarge);
    EXPECT_FALSE(cut->data);
}

// Whatever the owner offers, or however it answers, a read ends, having asked the owner
// for what it offers and then at most once for the one format taken.
TEST_F(X11SelectionReaderTest, EveryOwnerIsAskedOnceAndAReadAlwaysEnds)
{
    ASSERT_TRUE(server->isRunning());
    struct Row {
        const char *kind;
        QStringList formats;
        Reader::Outcome outcome;
        // What the owner was asked for.
        QStringList asked;
        // Left empty where no data is expected; the loop then checks only the outcome and the
        // requests.
        std::function<bool(const QMimeData &)> came;
    };
    const auto targets = QStringList{QStringLiteral("TARGETS")};
    // The same image owner appears twice: textFormats has no image type, so the read stops after
    // TARGETS, while noteFormats goes on to ask for image/png.
    const std::vector<Row> rows{
        {"nothing", noteFormats, Reader::Outcome::nothing, targets, {}},
        {"image", textFormats, Reader::Outcome::nothing, targets, {}},
        {"image", noteFormats, Reader::Outcome::received, {QStringLiteral("TARGETS"), QStringLiteral("image/png")},
         [](const QMimeData &data) { return qvariant_cast<QImage>(data.imageData()).size() == QSize(8, 8); }},
        {"files", textFormats, Reader::Outcome::received, {QStringLiteral("TARGETS"), QStringLiteral("text/uri-list")},
         [](const QMimeData &data) {
             // With no plain text taken, QMimeData::text() falls back to the URLs and ends each
             // with a newline when there are several.
             return data.text() == QStringLiteral("file:///home/user/Notes/plan.txt\nfile:///home/user/Notes/list.txt\n");
         }},
        {"unsent", noteFormats, Reader::Outcome::nothing, {QStringLiteral("TARGETS"), QStringLiteral("UTF8_STRING")},
         {}},
        {"silent", noteFormats, Reader::Outcome::nothing, targets, {}},
        {"refusing", noteFormats, Reader::Outcome::nothing, targets, {}},
        {"vanishing", noteFormats, Reader::Outcome::nothing, {QStringLiteral("TARGETS"), QStringLiteral("UTF8_STRING")},
         {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.kind);
        SCOPED_TRACE(row.formats.join(u' ').toStdString());
        // Drops the previous owner's lines, which would otherwise come before this row's in
        // asked().
        m_heard.clear();
        ASSERT_TRUE(own({QStringLiteral("--offer"), QString::fromLatin1(row.kind)}));
        const auto answer = read(Reader::Selection::clipboard, row.formats);
        ASSERT_TRUE(answer) << "the read never ended";
        EXPECT_EQ(answer->outcome, row.outcome);
        if (row.came) {
            ASSERT_TRUE(answer->data);
            EXPECT_TRUE(row.came(*answer->data)) << answer->data->formats().join(u' ').toStdString();
        }
        // Compares the whole list in order, so a repeated or extra request fails the row.
        EXPECT_EQ(asked(), row.asked);
        // After the last row this also leaves the clipboard unowned for the read below the loop.
        TearDown();
    }
    // No owner at all.
    const auto none = read(Reader::Selection::clipboard, noteFormats);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->outcome, Reader::Outcome::nothing);
}
