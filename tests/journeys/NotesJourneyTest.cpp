#include "Journey.h"
#include "OutsideProgram.h"
#include "support/PrivateXServer.h"
#include "support/ServerGrab.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <ostream>
#include <string_view>
#include <sys/stat.h>

using namespace vorlune::test;

namespace {

class NotesJourney : public Journey {
protected:
    // Every note's stored text, as the files of the Notes folder hold it.
    QByteArray storedNotes() const
    {
        QByteArray all;
        QDirIterator files(dataPath("Notes"), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            all += readData("Notes/" + QDir(dataPath("Notes")).relativeFilePath(files.next()));
        return all;
    }

    // A picture of one colour, as a file holds it.
    static QByteArray picture(QColor colour)
    {
        QImage image(pictureSide, pictureSide, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // How many pixels of the window, as the screen shows it, are of the colour.
    int pixelsOf(quint32 window, QColor colour) const
    {
        const QImage shown = screenPicture(windowGeometry(window));
        int count = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x)
                count += shown.pixelColor(x, y) == colour;
        }
        return count;
    }

    // The data folder's name of a desktop's note files, before their endings: its
    // identity, a dash encoded.
    static QString noteFiles(const QString &uuid) { return "Notes/" + QString(uuid).replace("-", "%2D"); }
    static QString textFile(const QString &uuid) { return noteFiles(uuid) + ".rtfd/index.html"; }
    static QString recordFile(const QString &uuid) { return noteFiles(uuid) + ".json"; }

    // A note as one shown at the last quit: it shows, and is read, as the program starts.
    void writeShownNote(const QString &uuid, const QByteArray &html) const
    {
        writeData(textFile(uuid), html);
        writeData(recordFile(uuid), R"({"edge": "right", "edgeOffset": 0.4, "isDocked": false, "isVisible": true, )"
                                    R"("updatedAt": "2025-03-01T09:30:00Z"})");
    }

    // The copies of the note's text set aside as damaged.
    QStringList keptTexts(const QString &uuid) const
    {
        return QDir(dataPath(noteFiles(uuid) + ".rtfd")).entryList({"index.html.corrupt-*"}, QDir::Files);
    }

    // The bytes of the one copy set aside; empty unless there is exactly one.
    QByteArray keptText(const QString &uuid) const
    {
        const QStringList kept = keptTexts(uuid);
        return kept.size() == 1 ? readData(noteFiles(uuid) + ".rtfd/" + kept.front()) : QByteArray();
    }

    // Vorlune's alerts on screen: its windows titled "Vorlune", the Board's aside.
    QList<quint32> alerts() const
    {
        QList<quint32> shown = vorluneWindows("Vorlune");
        for (const quint32 board : vorluneWindows("Vorlune Board"))
            shown.removeAll(board);
        return shown;
    }

    // Answers with OK the alert telling that the text of `uuid`'s note could not be read
    // and where it was kept, and checks that no other tells it again.
    testing::AssertionResult toldOnceOfText(const QString &uuid, int timeoutMs = 20'000)
    {
        const QString heading = QStringLiteral("Your note could not be read");
        if (!waitForText(heading, timeoutMs))
            return testing::AssertionFailure() << "the user was not told";
        QList<quint32> shown;
        if (!waitFor([&] { return !(shown = alerts()).isEmpty(); }))
            return testing::AssertionFailure() << "the alert a screen reader reads is not on the desktop shown";
        const QString keptAt = "It was kept at " + dataPath(textFile(uuid)) + ".corrupt-";
        if (testing::AssertionResult answered = acknowledgeAlert(heading, keptAt); !answered)
            return answered;
        if (!waitFor([&] {
                const QList<quint32> now = alerts();
                return std::none_of(shown.begin(), shown.end(), [&](quint32 alert) { return now.contains(alert); });
            }))
            return testing::AssertionFailure() << "OK did not close the alert";
        if (waitForText(heading, 2'000))
            return testing::AssertionFailure() << "told twice";
        return testing::AssertionSuccess();
    }

    // Opens the Board over the open `note` and checks that, well after the window
    // manager has settled what it maps, the Board has the keyboard and stands above
    // the note, and that `move` and Return switch to desktop `target`.
    testing::AssertionResult boardAnswersOver(quint32 note, const QString &move, quint32 target)
    {
        if (auto opened = openBoard(); !opened)
            return opened;
        const QList<quint32> boards = vorluneWindows("Vorlune Board");
        if (boards.size() != 1)
            return testing::AssertionFailure() << boards.size() << " Boards";
        QThread::msleep(1500);
        if (activeWindow() != boards.front())
            return testing::AssertionFailure() << "the Board lost the keyboard to 0x"
                                               << QString::number(activeWindow().value_or(0), 16).toStdString();
        if (!stacksAbove(boards.front(), note))
            return testing::AssertionFailure() << "the note stands above the Board";
        key(move);
        key("Return");
        if (!waitFor([&] { return currentDesktop() == target; }))
            return testing::AssertionFailure() << "the Board's keys did not switch";
        if (!waitForNoWindow("Vorlune Board"))
            return testing::AssertionFailure() << "the Board stayed";
        return testing::AssertionSuccess();
    }

    // The text the note in `window` shows; nothing while it shows none. Its editor
    // fills the window below the bar: of the notes of several desktops, which may
    // overlap, it is the one whose editor ends where the window does.
    std::optional<ShownText> noteText(quint32 window) const
    {
        const QRect note = windowGeometry(window);
        std::optional<ShownText> found;
        const auto distance = [&](const ShownText &text) {
            return (text.rect.bottomRight() - note.bottomRight()).manhattanLength();
        };
        for (const ShownText &text : shownTexts()) {
            if (note.contains(text.rect.center()) && (!found || distance(text) < distance(*found)))
                found = text;
        }
        return found;
    }

    // Waits until the note in `window` shows a text that begins with `first` and ends with `last`.
    testing::AssertionResult showsNote(quint32 window, const QString &first, const QString &last,
                                       int timeoutMs = 20'000) const
    {
        std::optional<ShownText> shown;
        if (waitFor(
                [&] {
                    shown = noteText(window);
                    return shown && shown->beginning.trimmed().startsWith(first) && shown->end.trimmed().endsWith(last);
                },
                timeoutMs))
            return testing::AssertionSuccess();
        if (!shown)
            return testing::AssertionFailure() << "the note shows no text";
        return testing::AssertionFailure() << "the note shows " << shown->length << " characters, from \""
                                           << shown->beginning.toStdString() << "\" to \"" << shown->end.toStdString()
                                           << "\"";
    }

    // When the file was last written, in milliseconds since the epoch.
    qint64 modified(const QString &relative) const
    {
        return QFileInfo(dataPath(relative)).lastModified().toMSecsSinceEpoch();
    }

    // Dates the file back to a day long past, so that any write shows in its time.
    void dateBack(const QString &relative) const
    {
        QFile file(dataPath(relative));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
    }

    // Checks that the note's file holds the letters given, in as many paragraphs as given.
    void expectWritten(const QString &uuid, const QString &letters, int paragraphs) const
    {
        const QByteArray written = readData(textFile(uuid));
        EXPECT_TRUE(lettersOf(written) == letters)
            << "the note holds " << lettersOf(written).size() << " of its " << letters.size() << " letters";
        QTextDocument read;
        read.setHtml(QString::fromUtf8(written));
        EXPECT_EQ(read.blockCount(), paragraphs) << "a long line was written as several";
    }

    // Starts the program again and checks that the note it wrote shows from `first` to
    // `last` with nothing told, then ends it: nothing is set aside.
    void expectReadBackWithNoAlert(const QString &uuid, const QString &first, const QString &last,
                                   int timeoutMs = 20'000)
    {
        ASSERT_TRUE(startVorlune());
        const auto note = waitForWindow("Desktop 1");
        ASSERT_TRUE(note) << "the note did not show again";
        EXPECT_TRUE(showsNote(*note, first, last, timeoutMs));
        EXPECT_FALSE(waitForText("could not be read", 3'000)) << "a note Vorlune wrote was called damaged";
        ASSERT_TRUE(stopVorlune());
        EXPECT_TRUE(keptTexts(uuid).isEmpty()) << "a copy was set aside: " << keptTexts(uuid).join(", ").toStdString();
    }

    // Starts the program, waits until the note shown at the last quit shows a text from
    // `first` to `last`, and clicks into it: the note's window, once it has the keyboard.
    std::optional<quint32> startInShownNote(const QString &first, const QString &last, int timeoutMs = 20'000)
    {
        if (!startVorlune()) {
            ADD_FAILURE() << "vorlune did not start";
            return std::nullopt;
        }
        const auto note = waitForWindow("Desktop 1");
        if (!note) {
            ADD_FAILURE() << "the note shown at the last quit did not show";
            return std::nullopt;
        }
        if (const testing::AssertionResult shown = showsNote(*note, first, last, timeoutMs); !shown) {
            ADD_FAILURE() << shown.message();
            return std::nullopt;
        }
        clickAt(windowGeometry(*note).center());
        if (!waitFor([&] { return activeWindow() == note; })) {
            ADD_FAILURE() << "a click did not give the note the keyboard";
            return std::nullopt;
        }
        return note;
    }

    // The characters of an HTML text as it reads, without its head, its markup and
    // white space: what breaking its lines or writing its tags anew leaves as it was.
    static QString lettersOf(const QByteArray &html)
    {
        static const QRegularExpression markup(QStringLiteral("<[^>]*>")), space(QStringLiteral("\\s+"));
        QString text = QString::fromUtf8(html);
        if (const qsizetype body = text.indexOf(QLatin1String("<body")); body >= 0)
            text.remove(0, body);
        text.remove(markup);
        text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&nbsp;", " ");
        text.replace("&amp;", "&");
        return text.remove(space);
    }

    static inline const QDateTime longAgo{QDate(2021, 6, 1), QTime(9, 30), Qt::UTC};
    static constexpr int pictureSide = 40;
};

// A note that, as it is stored, would hold the program up while it is read and laid out.
struct LargeNote {
    const char *name;
    QByteArray (*html)();
    // How its text begins and ends, as shown.
    const char *first;
    const char *last;
    // Whether it shows simplified (its tables taken apart), rather than as written
    // (its long lines shown in several parts).
    bool simplified;
};

void PrintTo(const LargeNote &note, std::ostream *out)
{
    *out << note.name;
}

const LargeNote largeNotes[] = {
    {"TablesNestedTwoHundredDeep",
     []() -> QByteArray {
         return QByteArray("<table><tr><td>").repeated(200) + "Innermost"
             + QByteArray("</td></tr></table>").repeated(200);
     },
     "Innermost", "Innermost", true},
    {"TableOfTwentyThousandCells",
     []() -> QByteArray {
         return "<table><tr><td>First</td>" + QByteArray("<td>cell</td>").repeated(99) + "</tr>"
             + ("<tr>" + QByteArray("<td>cell</td>").repeated(100) + "</tr>").repeated(198) + "<tr>"
             + QByteArray("<td>cell</td>").repeated(99) + "<td>Last</td></tr></table>";
     },
     "First", "Last", true},
    {"FiveMegabyteParagraph",
     []() -> QByteArray {
         return "<p>First " + QByteArray("lorem ipsum dolor sit amet ").repeated(5 * 1024 * 1024 / 27) + "Last</p>";
     },
     "First lorem", "Last", false},
    {"FiveMegabyteLineOfPreformattedText",
     []() -> QByteArray {
         return "<pre>First" + QByteArray("0123456789abcdef").repeated(5 * 1024 * 1024 / 16) + "Last</pre>";
     },
     "First0123", "Last", false},
};

class LargeNotesJourney : public NotesJourney, public ::testing::WithParamInterface<LargeNote> {};

// A note of short paragraphs, too long to be laid out as rich text.
struct LongNote {
    const char *name;
    qsizetype bytes;
    // How many times each paragraph says its words.
    int repeats;
    // How long after the start the Board is still opened and closed, in milliseconds.
    qint64 answersForMs;
};

void PrintTo(const LongNote &note, std::ostream *out)
{
    *out << note.name;
}

const LongNote longNotes[] = {
    {"SixteenMegabytes", 16 * 1024 * 1024, 1, 120'000},
    // The most a note may hold, in paragraphs of some lines.
    {"LargestAllowed", 64 * 1024 * 1024 - 4 * 1024, 8, 0},
};

class LongNotesJourney : public NotesJourney, public ::testing::WithParamInterface<LongNote> {
protected:
    // Paragraphs up to `bytes`, each saying its words `repeats` times; the last one's text.
    static std::pair<QByteArray, QString> paragraphs(qsizetype bytes, int repeats)
    {
        const QByteArray head = "<html><body>\n", tail = "</body></html>\n";
        QByteArray html = head;
        html.reserve(bytes);
        QByteArray last;
        for (int n = 0;; ++n) {
            const QByteArray text =
                "para" + QByteArray::number(n) + QByteArray(" some words here to fill the note up").repeated(repeats);
            const QByteArray paragraph = "<p>" + text + "</p>\n";
            if (html.size() + paragraph.size() + tail.size() > bytes)
                break;
            html += paragraph;
            last = text;
        }
        return {html + tail, QString::fromLatin1(last)};
    }
};

} // namespace

TEST_F(NotesJourney, TheOpenedNoteTakesTheTypingAtOnceAndKeepsItAcrossARestart)
{
    ASSERT_TRUE(startOnDesktops(4, 1));
    ASSERT_TRUE(pickFromTrayMenu({"Note for This Desktop"}));
    const auto note = waitForWindow("Desktop 2");
    ASSERT_TRUE(note) << "the note of desktop 2 did not open";
    EXPECT_TRUE(waitFor([&] { return activeWindow() == *note; })) << "the note did not take the keyboard";
    type("Buy milk");
    EXPECT_EQ(windowDesktop(*note), 1u);

    ASSERT_TRUE(pickFromTrayMenu({"Quit Vorlune"}));
    ASSERT_TRUE(vorlune()->waitForFinished(endingMs));
    EXPECT_TRUE(storedNotes().contains("Buy milk"));

    ASSERT_TRUE(startVorlune());
    EXPECT_TRUE(waitForWindow("Desktop 2")) << "the open note did not come back";
    ASSERT_TRUE(stopVorlune());
    EXPECT_TRUE(storedNotes().contains("Buy milk"));
}

// The Board opened over an open note keeps the keyboard and stands above the note
// until it closes: its keys switch desktops, and none goes into the note.
TEST_F(NotesJourney, TheBoardOpenedOverAnOpenNoteKeepsTheKeyboardAboveIt)
{
    ASSERT_TRUE(startOnDesktops(3, 0));
    const struct {
        const char *title;
        const char *typed;
        const char *move;
        quint32 target;
    } rounds[] = {{"Desktop 1", "Plan", "Right", 1}, {"Desktop 2", "Draft", "Left", 0}};
    for (const auto &round : rounds) {
        SCOPED_TRACE(round.title);
        ASSERT_TRUE(pickFromTrayMenu({"Note for This Desktop"}));
        const auto note = waitForWindow(QString::fromLatin1(round.title));
        ASSERT_TRUE(note) << "the note did not open";
        ASSERT_TRUE(waitFor([&] { return activeWindow() == *note; })) << "the note did not take the keyboard";
        type(QString::fromLatin1(round.typed));
        EXPECT_TRUE(boardAnswersOver(*note, QString::fromLatin1(round.move), round.target));
    }
    ASSERT_TRUE(stopVorlune());
    const QByteArray stored = storedNotes();
    EXPECT_TRUE(stored.contains("Plan") && stored.contains("Draft")) << stored.toStdString();
    EXPECT_FALSE(stored.contains("-qt-paragraph-type:empty")) << "a Return went into a note: " << stored.toStdString();
}

// So too once the alert a damaged note raised at the start has been answered.
TEST_F(NotesJourney, TheBoardOpenedAfterTheAlertOfADamagedNoteKeepsTheKeyboardAboveIt)
{
    const QStringList uuids = identifyDesktops(2, 0);
    ASSERT_EQ(uuids.size(), 2);
    writeShownNote(uuids[0], "<<<<a>>>>");
    ASSERT_TRUE(startVorlune());
    const auto note = waitForWindow("Desktop 1");
    ASSERT_TRUE(note) << "the note shown at the last quit did not show";
    ASSERT_TRUE(toldOnceOfText(uuids[0]));
    EXPECT_TRUE(boardAnswersOver(*note, "Right", 1));
}

TEST_F(NotesJourney, ANoteShowsPicturesOnlyFromItsOwnFolder)
{
    ASSERT_TRUE(startOnDesktops(2, 0));
    ASSERT_TRUE(pickFromTrayMenu({"Note for This Desktop"}));
    const auto note = waitForWindow("Desktop 1");
    ASSERT_TRUE(note) << "the note of desktop 1 did not open";
    EXPECT_TRUE(waitFor([&] { return activeWindow() == *note; })) << "the note did not take the keyboard";
    type("Pictures");
    ASSERT_TRUE(pickFromTrayMenu({"Quit Vorlune"}));
    ASSERT_TRUE(vorlune()->waitForFinished(endingMs));
    const QStringList packages = QDir(dataPath("Notes")).entryList({"*.rtfd"}, QDir::Dirs);
    ASSERT_EQ(packages.size(), 1);
    const QString package = "Notes/" + packages.front();

    // Red pictures elsewhere (one in the folder Vorlune is started from), a blue one in the
    // note's folder, all named in the note's text by hand.
    const QString elsewhere = homePath() + "/Pictures/elsewhere.png";
    QDir().mkpath(homePath() + "/Pictures");
    QFile outside(elsewhere);
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write(picture(Qt::red));
    outside.close();
    ASSERT_TRUE(QFile::copy(elsewhere, homePath() + "/secret.png"));
    writeData("outside.png", picture(Qt::red));
    writeData(package + "/inside.png", picture(Qt::blue));
    writeData(package + "/index.html", "<p>Pictures <img src=\"" + elsewhere.toUtf8() + "\"> <img src=\"secret.png\"> "
                                       "<img src=\"../../outside.png\"> <img src=\"inside.png\"></p>");

    // The note was open at quit: it comes back with the start.
    ASSERT_TRUE(startVorlune());
    const auto shown = waitForWindow("Desktop 1");
    ASSERT_TRUE(shown) << "the note of desktop 1 did not come back";
    EXPECT_TRUE(waitFor([&] { return pixelsOf(*shown, Qt::blue) == pictureSide * pictureSide; }))
        << "the picture in the note's folder is not shown";
    EXPECT_EQ(pixelsOf(*shown, Qt::red), 0) << "a picture from outside the note's folder is shown";
    ASSERT_TRUE(stopVorlune());
    // The names stay in the note as the user wrote them.
    const QByteArray kept = readData(package + "/index.html");
    EXPECT_TRUE(kept.contains(elsewhere.toUtf8()));
    EXPECT_TRUE(kept.contains("secret.png"));
    EXPECT_TRUE(kept.contains("../../outside.png"));
}

TEST_F(NotesJourney, ADamagedNoteIsSetAsideTheUserIsToldWhereAndTheNoteStartsAfresh)
{
    ASSERT_TRUE(startOnDesktops(2, 0));
    ASSERT_TRUE(pickFromTrayMenu({"Note for This Desktop"}));
    const auto note = waitForWindow("Desktop 1");
    ASSERT_TRUE(note) << "the note of desktop 1 did not open";
    EXPECT_TRUE(waitFor([&] { return activeWindow() == *note; })) << "the note did not take the keyboard";
    type("Buy milk");
    ASSERT_TRUE(pickFromTrayMenu({"Quit Vorlune"}));
    ASSERT_TRUE(vorlune()->waitForFinished(endingMs));
    const QStringList packages = QDir(dataPath("Notes")).entryList({"*.rtfd"}, QDir::Dirs);
    ASSERT_EQ(packages.size(), 1);
    const QString text = "Notes/" + packages.front() + "/index.html";
    const QString record = "Notes/" + packages.front().chopped(5) + ".json";
    const QByteArray junk("\x01\x02\x03 not a note", 15);
    writeData(text, junk);
    writeData(record, R"({"edge": "left", "edgeOff)");

    // The note's place is read at start: the note stays hidden, and the user hears why.
    ASSERT_TRUE(startVorlune());
    EXPECT_TRUE(acknowledgeAlert("Where your note sits could not be read", ".json.corrupt-"));
    ASSERT_TRUE(pickFromTrayMenu({"Note for This Desktop"}));
    ASSERT_TRUE(waitForWindow("Desktop 1")) << "the note of desktop 1 did not open";
    EXPECT_TRUE(acknowledgeAlert("Your note could not be read", "index.html.corrupt-"));
    const QStringList keptTexts = QDir(dataPath("Notes/" + packages.front())).entryList({"index.html.corrupt-*"});
    ASSERT_EQ(keptTexts.size(), 1);
    EXPECT_EQ(readData("Notes/" + packages.front() + "/" + keptTexts.front()), junk);
    const QStringList keptRecords = QDir(dataPath("Notes")).entryList({"*.json.corrupt-*"});
    ASSERT_EQ(keptRecords.size(), 1);
    EXPECT_EQ(readData("Notes/" + keptRecords.front()), R"({"edge": "left", "edgeOff)");

    // What the user types now is saved afresh, beside the kept copy.
    const auto reopened = waitForWindow("Desktop 1");
    ASSERT_TRUE(reopened);
    clickAt(windowGeometry(*reopened).center());
    type("Eggs");
    EXPECT_TRUE(waitFor([&] { return readData(text).contains("Eggs"); })) << "the note was not saved";
    ASSERT_TRUE(stopVorlune());
    EXPECT_EQ(readData("Notes/" + packages.front() + "/" + keptTexts.front()), junk);
}

TEST_F(NotesJourney, APlacementThatCannotBeStoredLeavesTheNoteToggledAsUsualAndEachAlertComesInTurn)
{
    const QStringList uuids = identifyDesktops(2, 0);
    ASSERT_EQ(uuids.size(), 2);
    // A pipe in place of the note's placement, and two damaged files beside it.
    const QString record = dataPath("Notes/" + QString(uuids[0]).replace("-", "%2D") + ".json");
    ASSERT_TRUE(QDir().mkpath(dataPath("Notes")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(record).constData(), 0600), 0);
    writeData("desktops.json", R"({"desktops": )");
    writeData("automations.json", "[1, 2");
    ASSERT_TRUE(startVorlune());

    QStringList told{"Your desktop names could not be read", "Your automations could not be read",
                     "Where your note sits could not be read"};
    while (!told.isEmpty()) {
        QString shown;
        ASSERT_TRUE(waitFor(
            [&] {
                const auto found = std::find_if(told.cbegin(), told.cend(), [&](const QString &heading) {
                    return showsText(heading);
                });
                shown = found == told.cend() ? QString() : *found;
                return !shown.isEmpty();
            },
            20'000))
            << "not told: " << told.join(", ").toStdString();
        EXPECT_EQ(vorluneWindows("Vorlune").size(), 1) << "alerts stand side by side";
        ASSERT_TRUE(clickItem("OK", "push button"));
        ASSERT_TRUE(waitFor([&] { return !showsText(shown); })) << "OK did not close " << shown.toStdString();
        told.removeOne(shown);
    }

    const auto nub = [&]() -> std::optional<quint32> {
        for (const quint32 window : vorluneWindows("Note")) {
            if (windowGeometry(window).size() == QSize(24, 120))
                return window;
        }
        return std::nullopt;
    };
    const auto shows = [&](bool panel, bool docked) {
        return vorluneWindows("Desktop 1").isEmpty() != panel && nub().has_value() == docked;
    };
    ASSERT_TRUE(repeatUntil([&] { key("shift+super+w"); }, [&] { return shows(false, true); }))
        << "Shift+Super+W did not dock the note";
    // The start told that changes are not saved there: nothing says otherwise now.
    EXPECT_FALSE(waitForText("A change could not be saved", 2'000)) << "told twice";
    key("shift+super+w");
    EXPECT_TRUE(waitFor([&] { return shows(true, false); })) << "Shift+Super+W did not undock the note";
    key("shift+super+w");
    ASSERT_TRUE(waitFor([&] { return shows(false, true); })) << "Shift+Super+W did not dock the note again";
    clickAt(windowGeometry(*nub()).center());
    EXPECT_TRUE(waitFor([&] { return shows(true, false); })) << "a click on the nub did not open the note";
    ASSERT_TRUE(pickFromTrayMenu({"Note for This Desktop"}));
    EXPECT_TRUE(waitFor([&] { return shows(false, false); })) << "Note for This Desktop did not hide the note";
    ASSERT_TRUE(pickFromTrayMenu({"Note for This Desktop"}));
    EXPECT_TRUE(waitFor([&] { return shows(true, false); })) << "Note for This Desktop did not show the note";
    EXPECT_FALSE(showsText("A change could not be saved")) << "told again";

    ASSERT_TRUE(stopVorlune());
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(record).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the pipe was replaced";
}

TEST_P(LargeNotesJourney, ShowsItsTextWhileTheProgramAnswersAndIsWholeAfterSigterm)
{
    const QByteArray html = GetParam().html();
    const bool simplified = GetParam().simplified;
    const QStringList uuids = identifyDesktops(2, 0);
    ASSERT_EQ(uuids.size(), 2);
    writeShownNote(uuids[0], html);
    dateBack(textFile(uuids[0]));
    ASSERT_TRUE(startVorlune());
    const auto note = waitForWindow("Desktop 1");
    ASSERT_TRUE(note) << "the note shown at the last quit did not show";

    // The program answers while it reads the note.
    ASSERT_TRUE(openBoard());
    // A note that can only be shown simplified is kept aside as it was, and the user told once.
    if (simplified) {
        EXPECT_TRUE(toldOnceOfText(uuids[0], 60'000));
    }
    key("Escape");
    EXPECT_TRUE(waitForNoWindow("Vorlune Board")) << "Escape did not close the Board";
    EXPECT_TRUE(showsNote(*note, GetParam().first, GetParam().last, 60'000));
    if (simplified) {
        EXPECT_TRUE(keptText(uuids[0]) == html) << "the copy kept is not the note as it was: "
                                                << keptTexts(uuids[0]).join(", ").toStdString();
        // What is shown is written in its place at once.
        EXPECT_TRUE(waitFor([&] {
            const QByteArray written = readData(textFile(uuids[0]));
            return !written.isEmpty() && written != html;
        })) << "the note as shown was not written";
    } else {
        EXPECT_FALSE(showsText("could not be read")) << "a note shown as written was called damaged";
    }

    ASSERT_TRUE(stopVorlune());
    const QByteArray written = readData(textFile(uuids[0]));
    EXPECT_TRUE(lettersOf(written) == lettersOf(html))
        << "the note's file holds " << lettersOf(written).size() << " of its " << lettersOf(html).size() << " letters";
    EXPECT_TRUE(QJsonDocument::fromJson(readData(recordFile(uuids[0]))).object().value("isVisible").toBool())
        << "the note's placement was lost: " << readData(recordFile(uuids[0])).toStdString();
    EXPECT_EQ(keptTexts(uuids[0]).size(), simplified ? 1 : 0);
    if (!simplified) {
        EXPECT_TRUE(written == html) << "the note was written";
        EXPECT_EQ(modified(textFile(uuids[0])), longAgo.toMSecsSinceEpoch()) << "the note was written";
    }
}

INSTANTIATE_TEST_SUITE_P(Notes, LargeNotesJourney, ::testing::ValuesIn(largeNotes),
                         [](const ::testing::TestParamInfo<LargeNote> &info) { return std::string(info.param.name); });

TEST_P(LongNotesJourney, ShowsAsPlainLinesWhileTheProgramAnswersAndEndsAtOnceLeavingItsFile)
{
    const auto [html, last] = paragraphs(GetParam().bytes, GetParam().repeats);
    const QStringList uuids = identifyDesktops(2, 0);
    ASSERT_EQ(uuids.size(), 2);
    writeShownNote(uuids[0], html);
    QElapsedTimer started;
    started.start();
    ASSERT_TRUE(startVorlune());
    const auto note = waitForWindow("Desktop 1");
    ASSERT_TRUE(note) << "the note shown at the last quit did not show";
    ASSERT_TRUE(showsNote(*note, "para0 some words", last.right(100), 180'000));
    EXPECT_TRUE(waitForText("Shown as plain lines")) << "the note does not say how it is shown";

    // The Board answers its key, and Escape, for as long as the program runs. What
    // a note's size does to the program over minutes is no window manager's: on the
    // others, the Board is opened once.
    const qint64 answersFor = windowManagerName() == "openbox" ? GetParam().answersForMs : 0;
    do {
        ASSERT_TRUE(openBoard());
        key("Escape");
        ASSERT_TRUE(waitForNoWindow("Vorlune Board")) << "Escape did not close the Board";
    } while (started.elapsed() < answersFor);

    QElapsedTimer ending;
    ending.start();
    ASSERT_TRUE(stopVorlune());
    EXPECT_LT(ending.elapsed(), 10'000) << "SIGTERM took " << ending.elapsed() << " ms to end the program";
    EXPECT_TRUE(readData(textFile(uuids[0])) == html) << "the note, left unchanged, was written";
    EXPECT_TRUE(keptTexts(uuids[0]).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Notes, LongNotesJourney, ::testing::ValuesIn(longNotes),
                         [](const ::testing::TestParamInfo<LongNote> &info) { return std::string(info.param.name); });

TEST_F(NotesJourney, EveryKeyTypedBeforeTheProgramIsAskedToEndIsInTheSavedNote)
{
    const QStringList uuids = identifyDesktops(2, 0);
    ASSERT_EQ(uuids.size(), 2);
    writeShownNote(uuids[0], "<p>Typed before the end:</p>");
    // The session ends the program, Ctrl+C in its terminal, the terminal closed.
    const QList<std::pair<QString, int>> rounds{{"Apples", SIGTERM}, {"Bread", SIGINT}, {"Cheese", SIGHUP}};
    for (qsizetype round = 0; round < rounds.size(); ++round) {
        SCOPED_TRACE(rounds[round].first.toStdString());
        ASSERT_TRUE(startVorlune());
        const auto note = waitForWindow("Desktop 1");
        ASSERT_TRUE(note) << "the note shown at the last quit did not show";
        const QString last = round == 0 ? QStringLiteral(":") : rounds[round - 1].first;
        ASSERT_TRUE(showsNote(*note, "Typed before the end:", last));
        clickAt(windowGeometry(*note).center());
        ASSERT_TRUE(waitFor([&] { return activeWindow() == note; })) << "a click did not give the note the keyboard";
        key("ctrl+End");
        // Asked to end right after the last key.
        type(" " + rounds[round].first);
        ASSERT_TRUE(endVorlune(rounds[round].second));
        const QByteArray saved = readData(textFile(uuids[0]));
        for (qsizetype i = 0; i <= round; ++i)
            EXPECT_TRUE(saved.contains(rounds[i].first.toUtf8()))
                << rounds[i].first.toStdString() << " is not in the note";
    }
}

// A paragraph typed faster than Vorlune takes the keys (a key a millisecond at the
// end of a paragraph that grows long), and the session ends Vorlune as soon as the
// last key is typed, while it still works through them: it ends as SIGTERM does, and
// every key it had taken is in the note.
TEST_F(NotesJourney, AParagraphTypedFasterThanTheProgramTakesItIsSavedAsFarAsItWasTakenWhenTheSessionEndsIt)
{
    const QStringList uuids = identifyDesktops(2, 0);
    ASSERT_EQ(uuids.size(), 2);
    const QString start = QStringLiteral("Typed fast:");
    writeShownNote(uuids[0], "<p>" + start.toUtf8() + "</p>");
    QString typed;
    for (int word = 0; typed.size() < 10'000; ++word)
        typed += QStringLiteral(" w%1").arg(word);
    const QString whole = start + typed;
    ASSERT_TRUE(startVorlune());
    const auto note = waitForWindow("Desktop 1");
    ASSERT_TRUE(note) << "the note shown at the last quit did not show";
    ASSERT_TRUE(showsNote(*note, start, start));
    clickAt(windowGeometry(*note).center());
    ASSERT_TRUE(waitFor([&] { return activeWindow() == note; })) << "a click did not give the note the keyboard";
    key("ctrl+End");
    InsertionsHeard heard;
    ASSERT_TRUE(heard.isListening()) << "no screen reader hears what is typed";
    ASSERT_EQ(output({"xdotool", "type", "--delay", "1", typed}, 300'000), QByteArray());

    // How far the program had taken the keys as the session ends it.
    const qsizetype taken = heard.farthest();
    ASSERT_TRUE(endVorlune(SIGTERM));
    const QString saved = lettersOf(readData(textFile(uuids[0])));
    const QString takenLetters = lettersOf(whole.left(taken).toUtf8());
    std::cerr << "[ NOTE     ] of " << lettersOf(whole.toUtf8()).size() << " letters typed, the program had taken "
              << takenLetters.size() << " as the session ended it, and saved " << saved.size() << "\n";
    EXPECT_GT(taken, start.size()) << "no key was heard taken";
    EXPECT_TRUE(saved.startsWith(takenLetters))
        << "the note holds " << saved.size() << " of the " << takenLetters.size() << " letters taken";
    EXPECT_TRUE(lettersOf(whole.toUtf8()).startsWith(saved)) << "the note holds what was not typed";
}

TEST_F(NotesJourney, ANoteLeftUnchangedKeepsItsFileAndItsTimeAcrossAStartAndAQuit)
{
    const QStringList uuids = identifyDesktops(2, 0);
    ASSERT_EQ(uuids.size(), 2);
    // Written by hand, with what the editor itself would write otherwise or not at all.
    const QByteArray html = R"(<html><head><link rel="stylesheet" href="paper.css">)"
                            R"(<style>@import url("print.css"); body { background-image: url("paper.png"); }</style>)"
                            R"html(</head><body><p style="background-image: url('paper.png')">Kept as written</p>)html"
                            R"(<table background="paper.png" bgcolor="#fdf6e3"><tr><td>Shelf</td><td>Lamp</td></tr>)"
                            R"(</table></body></html>)";
    writeShownNote(uuids[0], html);
    dateBack(textFile(uuids[0]));

    ASSERT_TRUE(startVorlune());
    const auto note = waitForWindow("Desktop 1");
    ASSERT_TRUE(note) << "the note shown at the last quit did not show";
    EXPECT_TRUE(showsNote(*note, "Kept as written", "Lamp"));
    // Read, and clicked into, but not changed.
    clickAt(windowGeometry(*note).center());
    EXPECT_TRUE(waitFor([&] { return activeWindow() == note; })) << "a click did not give the note the keyboard";
    ASSERT_TRUE(stopVorlune());

    EXPECT_EQ(readData(textFile(uuids[0])).toStdString(), html.toStdString());
    EXPECT_EQ(modified(textFile(uuids[0])), longAgo.toMSecsSinceEpoch()) << "the note was written";
    EXPECT_TRUE(keptTexts(uuids[0]).isEmpty());
}

TEST_F(NotesJourney, ANoteWhoseTagsReadMoreThanOneWayShowsAsItsTextIsKeptAsideAndToldOfOnce)
{
    // One for each desktop.
    const QList<QByteArray> notes{R"(<p class="a>Milk</p>)", "<p>a < b <d</p>", "<<<<a>>>>",
                                  "<p>Plan</p><!-- later: <b>more</b>"};
    const QStringList uuids = startWithDesktops(int(notes.size()), 0);
    ASSERT_EQ(uuids.size(), notes.size());
    for (qsizetype i = 0; i < notes.size(); ++i)
        writeData(textFile(uuids[i]), notes[i]);

    // Each is read as it first shows.
    for (qsizetype i = 0; i < notes.size(); ++i) {
        SCOPED_TRACE(notes[i].toStdString());
        ASSERT_TRUE(switchTo(int(i)));
        ASSERT_TRUE(pickFromTrayMenu({"Note for This Desktop"}));
        const auto note = waitForWindow(QStringLiteral("Desktop %1").arg(i + 1));
        ASSERT_TRUE(note) << "the note did not open";
        EXPECT_TRUE(toldOnceOfText(uuids[i]));
        EXPECT_TRUE(showsNote(*note, QString::fromUtf8(notes[i]), QString::fromUtf8(notes[i])));
        EXPECT_EQ(keptText(uuids[i]).toStdString(), notes[i].toStdString());
        // What is shown is written in its place at once.
        EXPECT_TRUE(waitFor([&] { return readData(textFile(uuids[i])) != notes[i]; }))
            << "the note as shown was not written";
    }
    ASSERT_TRUE(stopVorlune());

    // The next start tells nothing and shows the same texts.
    ASSERT_TRUE(startVorlune());
    for (qsizetype i = notes.size() - 1; i >= 0; --i) {
        SCOPED_TRACE(notes[i].toStdString());
        ASSERT_TRUE(switchTo(int(i)));
        const auto note = waitForWindow(QStringLiteral("Desktop %1").arg(i + 1));
        ASSERT_TRUE(note) << "the note shown at the last quit did not show";
        EXPECT_TRUE(showsNote(*note, QString::fromUtf8(notes[i]), QString::fromUtf8(notes[i])));
        EXPECT_EQ(keptTexts(uuids[i]).size(), 1);
    }
    EXPECT_FALSE(waitForText("could not be read", 3'000)) << "told at the next start";
}

TEST_F(NotesJourney, AFolderInPlaceOfThePlacementIsToldOnceAndTheNoteShownMeanwhileLeavesTheAlertTheKeyboard)
{
    const QStringList uuids = identifyDesktops(2, 0);
    ASSERT_EQ(uuids.size(), 2);
    const QByteArray html = "<p>Call the plumber</p>";
    writeData(textFile(uuids[0]), html);
    dateBack(textFile(uuids[0]));
    ASSERT_TRUE(QDir().mkpath(dataPath(recordFile(uuids[0]))));
    const auto alert = [&]() -> std::optional<quint32> {
        const QList<quint32> shown = alerts();
        return shown.isEmpty() ? std::nullopt : std::optional(shown.front());
    };

    ASSERT_TRUE(startVorlune());
    std::optional<quint32> told;
    ASSERT_TRUE(waitFor([&] { return (told = alert()).has_value(); }, 20'000)) << "the user was not told";
    EXPECT_TRUE(waitForText("Where your note sits could not be read"));
    EXPECT_TRUE(showsText(dataPath(recordFile(uuids[0])))) << "the alert does not name the folder";
    EXPECT_TRUE(waitFor([&] { return activeWindow() == told; })) << "the alert did not take the keyboard";

    // Shown while the alert is up, the note leaves it the keyboard: Return answers the alert.
    ASSERT_TRUE(pickFromTrayMenu({"Note for This Desktop"}));
    const auto note = waitForWindow("Desktop 1");
    ASSERT_TRUE(note) << "the note did not open";
    // A window manager may focus what it maps, or what is under the closing menu, for
    // a moment: the alert takes the keyboard back.
    (void)waitFor([&] { return activeWindow() != told; }, 3'000);
    EXPECT_TRUE(waitFor([&] { return activeWindow() == told; })) << "the note took the keyboard";
    key("Return");
    EXPECT_TRUE(waitFor([&] { return !alert(); })) << "Return did not close the alert";

    // Hidden and shown again, the note has nothing more to tell.
    ASSERT_TRUE(pickFromTrayMenu({"Note for This Desktop"}));
    EXPECT_TRUE(waitForNoWindow("Desktop 1")) << "Note for This Desktop did not hide the note";
    ASSERT_TRUE(pickFromTrayMenu({"Note for This Desktop"}));
    EXPECT_TRUE(waitForWindow("Desktop 1")) << "Note for This Desktop did not show the note";
    EXPECT_FALSE(waitFor([&] { return alert().has_value(); }, 3'000)) << "told again";

    ASSERT_TRUE(stopVorlune());
    EXPECT_TRUE(QFileInfo(dataPath(recordFile(uuids[0]))).isDir()) << "the folder was replaced";
    EXPECT_EQ(readData(textFile(uuids[0])).toStdString(), html.toStdString()) << "the Return reached the note";
    EXPECT_EQ(modified(textFile(uuids[0])), longAgo.toMSecsSinceEpoch()) << "the note was written";
}

namespace {

// A journey on an X server of its own, to be stopped, held or ended under the
// program; no panel runs there, and the program has told of it before.
class NotesOnOwnServerJourney : public NotesJourney {
protected:
    void SetUp() override
    {
        NotesJourney::SetUp();
        server = std::make_unique<PrivateXServer>(true);
        ASSERT_TRUE(server->hasWindowManager()) << "no private desktop with a window manager";
        environment.insert("DISPLAY", QString::fromLatin1(server->displayName()));
        writePreferences({{"onboarding.completed", true}, {"menuBar.warnedMissingItem", true}});
    }

    QByteArray onServer(const QStringList &command) const
    {
        return output(QStringList{"env", "DISPLAY=" + QString::fromLatin1(server->displayName())} + command);
    }

    // Starts the program over the first desktop's note, shown at the last quit and
    // reading `text`, and once a screen reader reads it, puts the keyboard at its end.
    // The program, and the note's text file.
    testing::AssertionResult startInNote(const QString &text, QProcess *&program, QString &file)
    {
        // A first start gives the desktops their identities.
        QProcess *first = launchVorlune();
        QStringList uuids;
        if (!waitFor(
                [&] {
                    const QByteArray listed = onServer({"xprop", "-root", "_VORLUNE_DESKTOP_UUIDS"});
                    uuids.clear();
                    const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));
                    for (auto match = quoted.globalMatch(QString::fromUtf8(listed)); match.hasNext();)
                        uuids.append(match.next().captured(1));
                    return !uuids.isEmpty();
                },
                30'000))
            return testing::AssertionFailure() << "the desktops were given no identities";
        ::kill(pid_t(first->processId()), SIGTERM);
        if (!first->waitForFinished(endingMs))
            return testing::AssertionFailure() << "the first start did not end";

        file = textFile(uuids[0]);
        writeShownNote(uuids[0], "<p>" + text.toUtf8() + "</p>");
        program = launchVorlune();
        QByteArray note;
        if (!waitFor(
                [&] {
                    note = onServer({"xdotool", "search", "--onlyvisible", "--name", "^Desktop 1$"}).trimmed();
                    return !note.isEmpty();
                },
                30'000))
            return testing::AssertionFailure() << "the note shown at the last quit did not show";
        note = note.split('\n').first();
        const QByteArray size = onServer({"xdotool", "getwindowgeometry", "--shell", QString::fromLatin1(note)});
        const QRegularExpression width(QStringLiteral("WIDTH=(\\d+)")), height(QStringLiteral("HEIGHT=(\\d+)"));
        const int x = width.match(QString::fromLatin1(size)).captured(1).toInt() / 2;
        const int y = height.match(QString::fromLatin1(size)).captured(1).toInt() / 2;
        if (server->run({"xdotool", "mousemove", "--window", QString::fromLatin1(note), QString::number(x),
                         QString::number(y), "click", "1"})
            != 0)
            return testing::AssertionFailure() << "the note could not be clicked";
        // The screen reader is ready before a word is typed, so it reads the word soon after.
        if (!waitFor([&] { return shownEnd().contains(text); }, 20'000))
            return testing::AssertionFailure() << "the note's text is not read";
        server->run({"xdotool", "key", "ctrl+End"});
        return testing::AssertionSuccess();
    }

    // The end of the note's text, as a screen reader reads it.
    QString shownEnd() const
    {
        for (const ShownText &text : shownTexts()) {
            if (text.editable)
                return text.end;
        }
        return {};
    }

    // Types `word` and waits until the note shows it.
    testing::AssertionResult typeShown(const QString &word)
    {
        server->run({"xdotool", "type", "--delay", "40", word});
        if (!waitFor([&] { return shownEnd().trimmed().endsWith(word.trimmed()); }))
            return testing::AssertionFailure() << "\"" << word.toStdString() << "\" did not reach the note";
        return testing::AssertionSuccess();
    }

    std::unique_ptr<PrivateXServer> server;
};

} // namespace

TEST_F(NotesOnOwnServerJourney, AWordTypedJustBeforeTheXServerGoesIsInTheSavedNote)
{
    QProcess *program = nullptr;
    QString file;
    ASSERT_TRUE(startInNote("Typed before the server went:", program, file));
    ASSERT_TRUE(typeShown(" Plums"));

    server.reset();
    ASSERT_TRUE(program->waitForFinished(endingMs)) << "the program outlived its X server";
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 1);
    EXPECT_TRUE(readData(file).contains(" Plums")) << "the word is not in the note";
}

// The X server stops answering Vorlune just after a word shows in a note: another
// client grabs it (and renames the desktops, which Vorlune reads at once), or it is
// stopped. The session's SIGTERM still ends Vorlune within seconds, the word saved.
TEST_F(NotesOnOwnServerJourney, AWordTypedJustBeforeTheXServerStallsIsInTheNoteWhenTheSessionEndsTheProgram)
{
    enum class Stall { grabbed, stopped };
    for (const Stall stall : {Stall::grabbed, Stall::stopped}) {
        SCOPED_TRACE(stall == Stall::grabbed ? "grabbed" : "stopped");
        QProcess *program = nullptr;
        QString file;
        ASSERT_TRUE(startInNote("Typed before the server stalled:", program, file));
        // Saved as usual, then a word typed and shown within the second a save waits for.
        ASSERT_TRUE(typeShown(" Plums"));
        ASSERT_TRUE(waitFor([&] { return readData(file).contains(" Plums"); })) << "the first word was not saved";
        // Held as soon as it is typed: the program takes the keys, then finds the server
        // stopped as it draws them. A grab comes once the word shows, or the program
        // could read the names renamed before it takes the keys.
        if (stall == Stall::grabbed) {
            ASSERT_TRUE(typeShown(" Pears"));
        } else {
            server->run({"xdotool", "type", "--delay", "40", " Pears"});
        }
        const bool savedBefore = readData(file).contains(" Pears");
        QElapsedTimer ending;
        {
            std::optional<ServerGrab> grab;
            if (stall == Stall::grabbed) {
                grab.emplace(server->displayName());
                ASSERT_TRUE(grab->holds()) << "the X server could not be grabbed";
                grab->renameDesktops(namesBytes({"Held 1", "Held 2"}));
            } else {
                server->stall(true);
            }
            if (!waitFor([&] { return mainThreadWaits(program->processId()); }, 5'000))
                std::cerr << "[ NOTE     ] the main thread was not seen held\n";
            ending.start();
            ::kill(pid_t(program->processId()), SIGTERM);
            const bool ended = program->waitForFinished(15'000);
            server->stall(false);
            ASSERT_TRUE(ended) << "held, the program did not end";
        }
        std::cerr << "[ NOTE     ] ended in " << ending.elapsed() << " ms"
                  << (savedBefore ? "; the word had been saved before the server stalled" : "") << "\n";
        EXPECT_LT(ending.elapsed(), 10'000);
        EXPECT_EQ(program->exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(program->exitCode(), SIGTERM) << "not ended as the signal ends a program";
        const QByteArray saved = readData(file);
        EXPECT_TRUE(saved.contains(" Plums Pears")) << "the note holds: " << saved.toStdString();
    }
}

// A line typed long enough to be shown in parts, in a note Vorlune then writes, reads
// back as the one line it is, with nothing to tell: start after start, edit after edit.
TEST_F(NotesJourney, ALineTypedLongerThanIsShownInOnePieceReadsBackAsWrittenWithNoAlert)
{
    const QStringList uuids = identifyDesktops(2, 0);
    ASSERT_EQ(uuids.size(), 2);
    // One word short of the longest line shown in one piece.
    QByteArray line = "Start";
    for (int word = 0; line.size() < 9'990; ++word)
        line += " w" + QByteArray::number(word);
    writeShownNote(uuids[0], "<p>" + line + "</p>");
    QString letters = lettersOf(line);
    const struct {
        const char *keys;
        const char *typed;
    } rounds[] = {{"ctrl+End", " then some words typed at the end of the line"}, {"ctrl+Home", "Begun "}};
    for (const auto &round : rounds) {
        SCOPED_TRACE(round.typed);
        ASSERT_TRUE(startVorlune());
        const auto note = waitForWindow("Desktop 1");
        ASSERT_TRUE(note) << "the note shown at the last quit did not show";
        ASSERT_TRUE(showsNote(*note, letters.left(5), letters.right(3)));
        EXPECT_FALSE(showsText("could not be read")) << "a note Vorlune wrote was called damaged";
        clickAt(windowGeometry(*note).center());
        ASSERT_TRUE(waitFor([&] { return activeWindow() == note; })) << "a click did not give the note the keyboard";
        key(QString::fromLatin1(round.keys));
        type(QString::fromLatin1(round.typed));
        ASSERT_TRUE(stopVorlune());
        const QString typed = lettersOf(round.typed);
        letters = std::string_view(round.keys) == "ctrl+End" ? letters + typed : typed + letters;
        expectWritten(uuids[0], letters, 1);
    }
    expectReadBackWithNoAlert(uuids[0], letters.left(5), letters.right(3));
}

// An article pasted as one paragraph longer than a line shown in one piece: what a
// program the user copied it from holds on the clipboard.
TEST_F(NotesJourney, AnArticlePastedAsOneParagraphReadsBackAsWrittenWithNoAlert)
{
    const QStringList uuids = identifyDesktops(2, 0);
    ASSERT_EQ(uuids.size(), 2);
    writeShownNote(uuids[0], "<p>Read later:</p>");
    QByteArray article = "Harbour";
    for (int word = 0; article.size() < 10'199; ++word)
        article += (word % 9 == 8 ? ". Boats " : " ") + QByteArray("tide") + QByteArray::number(word);
    writeData("article.txt", article);
    OutsideProgram owner(QStringLiteral(VORLUNE_CLIPBOARD_OWNER), {dataPath("article.txt")});
    LiveDesktop desktop;
    ASSERT_TRUE(desktop.isOpen());
    const Atom clipboard = XInternAtom(desktop.display(), "CLIPBOARD", False);
    ASSERT_TRUE(waitFor([&] { return XGetSelectionOwner(desktop.display(), clipboard) != None; }))
        << "the text was not put on the clipboard";

    const auto note = startInShownNote("Read later:", "Read later:");
    ASSERT_TRUE(note);
    key("ctrl+End");
    key("Return");
    key("ctrl+v");
    const QString last = QString::fromLatin1(article.right(12));
    ASSERT_TRUE(showsNote(*note, "Read later:", last)) << "the pasted text does not show";
    ASSERT_TRUE(stopVorlune());

    const QString letters = lettersOf("Read later:" + article);
    expectWritten(uuids[0], letters, 2);
    expectReadBackWithNoAlert(uuids[0], "Read later:", last);
    expectWritten(uuids[0], letters, 2);
}

// Keys typed into a note still being read would be lost: it takes none, and shows so
// until it is read, then takes the keyboard.
TEST_F(NotesJourney, ANoteStillBeingReadSaysSoTakesNoTypingAndThenTakesTheKeyboard)
{
    const QStringList uuids = identifyDesktops(2, 0);
    ASSERT_EQ(uuids.size(), 2);
    // Long enough in the reading for a screen reader to find it read on a busy machine.
    const QByteArray html = "<pre>First" + QByteArray("0123456789abcdef").repeated(12 * 1024 * 1024 / 16) + "Last</pre>";
    writeShownNote(uuids[0], html);
    ASSERT_TRUE(startVorlune());
    const auto note = waitForWindow("Desktop 1");
    ASSERT_TRUE(note) << "the note shown at the last quit did not show";
    std::optional<ShownText> shown;
    // A busy machine may answer the screen reader late.
    ASSERT_TRUE(waitFor([&] { return (shown = noteText(*note)).has_value(); }, 60'000))
        << "the note shows no text field";
    EXPECT_EQ(shown->description, QStringLiteral("Opening the note…"));
    EXPECT_FALSE(shown->editable) << "the note takes typing before it is read";
    clickAt(windowGeometry(*note).center());
    type("Lost");
    // Whether the keys came while it was still read.
    shown = noteText(*note);
    const bool typedWhileRead = shown && shown->description == QStringLiteral("Opening the note…");

    ASSERT_TRUE(showsNote(*note, "First0123", "Last", 120'000));
    EXPECT_TRUE(waitFor([&] {
        shown = noteText(*note);
        return shown && shown->editable && shown->description.isEmpty();
    })) << "the note read does not take typing";
    // The note has the keyboard, and its editor takes it back.
    ASSERT_TRUE(waitFor([&] { return activeWindow() == note; })) << "the note lost the keyboard";
    type("Kept");
    EXPECT_TRUE(waitFor([&] { return readData(textFile(uuids[0])).contains("Kept"); }, 60'000))
        << "what was typed once the note was read was not saved";
    ASSERT_TRUE(stopVorlune());
    if (typedWhileRead) {
        EXPECT_FALSE(readData(textFile(uuids[0])).contains("Lost")) << "typed before the note was read";
    }
}

namespace {

// A long note as the user keeps it, typed into and saved as the program ends.
struct EditedNote {
    const char *name;
    QByteArray (*html)();
    // How its text begins, as shown.
    const char *first;
    // The largest a note may be.
    bool largest = false;
};

void PrintTo(const EditedNote &note, std::ostream *out)
{
    *out << note.name;
}

// Paragraphs of words up to `size` bytes in all, as a long note of prose holds them.
QByteArray paragraphsOf(qsizetype size)
{
    const QByteArray head = "<html><body><p>First paragraph</p>\n", tail = "</body></html>";
    QByteArray html = head;
    html.reserve(size);
    for (int i = 0; html.size() + 200 + tail.size() < size; ++i)
        html += "<p>Paragraph " + QByteArray::number(i)
            + " of the quiet river that runs past an old mill where children gather smooth stones</p>\n";
    return html + tail;
}

const EditedNote editedNotes[] = {
    {"FiveMegabytesOfPreformattedLines",
     []() -> QByteArray {
         QByteArray html = "<pre>First line\n";
         for (int i = 0; html.size() < 5 * 1024 * 1024; ++i)
             html += "line " + QByteArray::number(i) + " of a long log kept as it was written, tabs\tand all\n";
         return html + "</pre>";
     },
     "First line"},
    {"HundredThousandShortParagraphs",
     []() -> QByteArray {
         QByteArray html = "<p>First of all</p>";
         for (int i = 0; i < 100'000; ++i)
             html += "<p>line " + QByteArray::number(i) + "</p>";
         return html;
     },
     "First of all"},
    {"ThousandTablesOfThirtyCells",
     []() -> QByteArray {
         QByteArray html = "<p>First table</p>";
         for (int table = 0; table < 1000; ++table) {
             html += "<table border=\"1\">";
             for (int row = 0; row < 6; ++row) {
                 html += "<tr>";
                 for (int column = 0; column < 5; ++column)
                     html += "<td>" + QByteArray::number(table * 30 + row * 5 + column) + "</td>";
                 html += "</tr>";
             }
             html += "</table>";
         }
         return html;
     },
     "First table"},
    // The largest note the store reads.
    {"LargestNoteAllowed", [] { return paragraphsOf(64 * 1024 * 1024 - 8 * 1024); }, "First paragraph", true},
};

class EditedLargeNotesJourney : public NotesJourney, public ::testing::WithParamInterface<EditedNote> {};

} // namespace

TEST_P(EditedLargeNotesJourney, AWordTypedBeforeSigtermIsSavedWithinTheSizeANoteMayHaveAndReadsBackWhole)
{
    // Writing the largest note takes minutes of a sanitizer build, and what it shows of
    // the program is the same on every window manager.
    if (GetParam().largest && windowManagerName() != "openbox")
        GTEST_SKIP() << "the largest note is written on openbox only";
    const QByteArray html = GetParam().html();
    const QStringList uuids = identifyDesktops(2, 0);
    ASSERT_EQ(uuids.size(), 2);
    writeShownNote(uuids[0], html);
    ASSERT_TRUE(startVorlune());
    const auto note = waitForWindow("Desktop 1");
    ASSERT_TRUE(note) << "the note shown at the last quit did not show";
    ASSERT_TRUE(showsNote(*note, GetParam().first, "", 180'000));
    clickAt(windowGeometry(*note).center());
    ASSERT_TRUE(waitFor([&] { return activeWindow() == note; })) << "a click did not give the note the keyboard";
    key("ctrl+Home");
    type("Kestrel ");
    // In the note before it ends: a note that holds the program up for longer than
    // an end may wait is another journey's (EveryKeyTypedBefore...).
    ASSERT_TRUE(showsNote(*note, "Kestrel " + QString(GetParam().first), "", 180'000))
        << "the word typed does not show";
    // The largest note in a sanitizer build on a busy machine takes longer to write
    // than an end waits for: it is ended once the save made while it runs is written.
    if (GetParam().largest) {
        ASSERT_TRUE(waitFor([&] { return readData(textFile(uuids[0])).contains("Kestrel"); }, 300'000, 2'000))
            << "the word typed was not saved";
    }
    ASSERT_TRUE(stopVorlune());

    const QByteArray written = readData(textFile(uuids[0]));
    EXPECT_TRUE(written.contains("Kestrel")) << "the word typed is not in the note";
    EXPECT_LE(written.size(), 64 * 1024 * 1024) << "more than the store reads back";
    EXPECT_LE(written.size(), html.size() * 11 / 10 + 4096) << "written " << written.size() << " bytes of " << html.size();
    EXPECT_TRUE(lettersOf(written) == "Kestrel" + lettersOf(html))
        << "the note's file holds " << lettersOf(written).size() << " of its " << lettersOf(html).size() + 7
        << " letters";

    expectReadBackWithNoAlert(uuids[0], "Kestrel " + QString(GetParam().first), "", 180'000);
}

INSTANTIATE_TEST_SUITE_P(Notes, EditedLargeNotesJourney, ::testing::ValuesIn(editedNotes),
                         [](const ::testing::TestParamInfo<EditedNote> &info) { return std::string(info.param.name); });

namespace {

class PastingJourney : public NotesJourney {
protected:
    // Pastes into the text field at `at`, which has the keyboard, by each key and the
    // middle button, from each owner that gives nothing: none at all, one that offers
    // nothing, one that never answers. A letter is typed after each paste, and the
    // letters typed are added to `typed`.
    testing::AssertionResult pasteNothingInto(QPoint at, QString &typed)
    {
        const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
        for (const char *kind : {"", "nothing", "silent"}) {
            for (const QString way : {"ctrl+v", "shift+Insert", "middle button"}) {
                const bool primary = way == QLatin1String("middle button");
                std::unique_ptr<OutsideProgram> owner;
                if (!*kind)
                    clearSelection(primary);
                if (*kind) {
                    QStringList arguments{QStringLiteral("--offer"), QString::fromLatin1(kind)};
                    if (primary)
                        arguments.prepend(QStringLiteral("--primary"));
                    owner = std::make_unique<OutsideProgram>(QStringLiteral(VORLUNE_CLIPBOARD_OWNER), arguments);
                }
                if (!waitForClipboardOwner(*kind != '\0', primary))
                    return testing::AssertionFailure() << "the clipboard's owner did not come or go";
                if (primary) {
                    // The paste goes where the button is: the letter after it at the end.
                    clickAt(at, 2);
                    key("ctrl+End");
                } else {
                    key(way);
                }
                const QString letter = letters.mid(typed.size() % letters.size(), 1);
                type(letter);
                typed += letter;
                if (vorlune()->state() != QProcess::Running)
                    return testing::AssertionFailure() << "vorlune ended on a paste by " << way.toStdString()
                                                       << " from " << (*kind ? kind : "no owner");
                owner.reset();
                if (!waitForClipboardOwner(false, primary))
                    return testing::AssertionFailure() << "the clipboard's owner did not go";
            }
        }
        return testing::AssertionSuccess();
    }

    // Leaves the clipboard, or the selection a middle click pastes, with no owner.
    void clearSelection(bool primary) const
    {
        Display *display = desktop.display();
        XSetSelectionOwner(display, primary ? XA_PRIMARY : XInternAtom(display, "CLIPBOARD", False), None,
                           CurrentTime);
        XSync(display, False);
    }

    // Waits until the text field at `at` shows a text that ends with `last`.
    testing::AssertionResult fieldEndsWith(QPoint at, const QString &last)
    {
        QString shown;
        if (waitFor([&] {
                for (const ShownText &text : shownTexts()) {
                    if (text.rect.contains(at))
                        shown = text.end;
                }
                return shown.endsWith(last);
            }))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the field ends with \"" << shown.right(40).toStdString() << "\"";
    }

    // The paragraphs of a note's file, as Qt reads them.
    QStringList writtenParagraphs(const QString &uuid) const
    {
        QTextDocument read;
        read.setHtml(QString::fromUtf8(readData(textFile(uuid))));
        return read.toPlainText().split(u'\n');
    }
};

} // namespace

// A paste when the clipboard, or the selection a middle click pastes, holds nothing,
// offers nothing or belongs to a program that never answers: nothing goes in, by any
// way of pasting, into the note shown as rich text or as plain lines or into the
// automation editor's script field. The program runs on, and what is typed after each
// paste goes in after what was typed before it.
TEST_F(PastingJourney, APasteOfNothingDoesNothingInEitherViewOfANoteOrTheScriptField)
{
    const QStringList uuids = identifyDesktops(2, 0);
    ASSERT_EQ(uuids.size(), 2);
    writeShownNote(uuids[0], "<p>Plan</p>");
    auto note = startInShownNote("Plan", "Plan");
    ASSERT_TRUE(note);
    QPoint inNote = windowGeometry(*note).center();
    key("ctrl+End");
    QString typed;
    ASSERT_TRUE(pasteNothingInto(inNote, typed));
    EXPECT_TRUE(showsNote(*note, "Plan" + typed, "Plan" + typed));

    ASSERT_TRUE(nameFromTrayMenu(2, "Build"));
    ASSERT_TRUE(addAutomationFor("Build"));
    ASSERT_TRUE(clickItem("What to open", "text"));
    key("shift+Tab Home Down Down Down");
    ASSERT_TRUE(waitForItemNamed("Run shell command", "combo box"));
    const auto script = waitForItemNamed("Shell command");
    ASSERT_TRUE(script) << "no script field";
    const QPoint inScript = script->rect.center() + windowDrift(script->rect.center());
    clickAt(inScript);
    type("echo ");
    QString typedInScript;
    ASSERT_TRUE(pasteNothingInto(inScript, typedInScript));
    EXPECT_TRUE(fieldEndsWith(script->rect.center(), "echo " + typedInScript));
    ASSERT_TRUE(stopVorlune());
    EXPECT_TRUE(readData(textFile(uuids[0])).contains("Plan" + typed.toUtf8()));

    // A note long enough to show as plain lines.
    const QByteArray longNote = paragraphsOf(400 * 1024);
    writeShownNote(uuids[0], longNote);
    note = startInShownNote("First paragraph", "stones", 60'000);
    ASSERT_TRUE(note);
    ASSERT_TRUE(waitForText("Shown as plain lines"));
    inNote = windowGeometry(*note).center();
    key("ctrl+End");
    QString typedInLines;
    ASSERT_TRUE(pasteNothingInto(inNote, typedInLines));
    EXPECT_TRUE(showsNote(*note, "First paragraph", "stones" + typedInLines));
    ASSERT_TRUE(stopVorlune());
    EXPECT_TRUE(lettersOf(readData(textFile(uuids[0]))) == lettersOf(longNote) + typedInLines);
}

// A line of a megabyte without a space (a picture's text, say) pasted from another
// program lands while the program answers: the Board opens at once. Written, it reads
// back as the one line it is.
TEST_F(PastingJourney, AMegabyteLineWithoutSpacesPastedLandsWhileTheBoardOpensAndReadsBackAsWritten)
{
    const QStringList uuids = identifyDesktops(2, 0);
    ASSERT_EQ(uuids.size(), 2);
    writeShownNote(uuids[0], "<p>Read later:</p>");
    QByteArray bytes(750'000, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7919 + i / 251) % 256);
    const QByteArray line = bytes.toBase64();
    ASSERT_EQ(line.size(), 1'000'000);
    writeData("picture.txt", line);
    OutsideProgram owner(QStringLiteral(VORLUNE_CLIPBOARD_OWNER), {dataPath("picture.txt")});
    ASSERT_TRUE(waitForClipboardOwner(true)) << "the text was not put on the clipboard";

    const auto note = startInShownNote("Read later:", "Read later:");
    ASSERT_TRUE(note);
    key("ctrl+End Return ctrl+v");
    ASSERT_TRUE(openBoard()) << "the Board did not open while the paste landed";
    key("Escape");
    ASSERT_TRUE(waitForNoWindow("Vorlune Board"));
    const QString last = QString::fromLatin1(line.right(12));
    ASSERT_TRUE(showsNote(*note, "Read later:", last, 60'000)) << "the pasted line does not show";
    ASSERT_TRUE(stopVorlune());

    const QString letters = lettersOf("Read later:" + line);
    expectWritten(uuids[0], letters, 2);
    expectReadBackWithNoAlert(uuids[0], "Read later:", last, 60'000);
    expectWritten(uuids[0], letters, 2);
}

// A line too long to lay out at once shows in pieces and acts as one line where they
// meet: a copy across the cut is of one line, Delete there takes the character after
// it, and Return there breaks the line in two. So too in a note shown as plain lines.
TEST_F(PastingJourney, ALineShownInPiecesActsAsOneLineWhereThePiecesMeet)
{
    const QStringList uuids = identifyDesktops(2, 0);
    ASSERT_EQ(uuids.size(), 2);
    const QString line = QStringLiteral("word ").repeated(1'200) + QStringLiteral("bold ")
        + QStringLiteral("more ").repeated(1'199) + QStringLiteral("more");
    writeShownNote(uuids[0], "<p>" + QByteArray("word ").repeated(1'200) + "<b>bold</b> "
                                 + QByteArray("more ").repeated(1'199) + "more</p><p>After</p>");
    // Where the line is cut: before the first word past 10,000 characters.
    constexpr int cut = 10'000;
    ASSERT_TRUE(startInShownNote("word word", "After"));
    ASSERT_TRUE(putCaretAt(cut - 10));
    key(QStringLiteral("shift+Right ").repeated(20) + "ctrl+c");
    QByteArray copied;
    EXPECT_TRUE(waitFor([&] {
        copied = output({QStringLiteral(VORLUNE_CLIPBOARD_OWNER), QStringLiteral("--print")});
        return copied == line.mid(cut - 10, 20).toUtf8();
    })) << "copied \"" << copied.toStdString() << "\"";
    ASSERT_TRUE(putCaretAt(cut));
    key("Delete");
    ASSERT_TRUE(putCaretAt(cut));
    key("Return");
    ASSERT_TRUE(stopVorlune());
    EXPECT_EQ(writtenParagraphs(uuids[0]), (QStringList{line.left(cut), line.mid(cut + 1), QStringLiteral("After")}));

    // In a note shown as plain lines, a Return inside the line's second piece.
    const QByteArray filler = paragraphsOf(400 * 1024);
    const QString twelveThousand = QStringLiteral("word ").repeated(2'399) + QStringLiteral("word");
    const QByteArray html = filler.left(filler.lastIndexOf("</body>")) + "<p>" + twelveThousand.toUtf8() + "</p>";
    writeShownNote(uuids[0], html);
    QTextDocument asRead;
    asRead.setHtml(QString::fromUtf8(html));
    const int lineStart = asRead.lastBlock().position();
    ASSERT_TRUE(startInShownNote("First paragraph", "word", 60'000));
    ASSERT_TRUE(waitForText("Shown as plain lines"));
    // Five characters into the second piece, past the end of the first.
    ASSERT_TRUE(putCaretAt(lineStart + cut + 1 + 5));
    key("Return");
    ASSERT_TRUE(stopVorlune());
    const QStringList paragraphs = writtenParagraphs(uuids[0]);
    ASSERT_GE(paragraphs.size(), 2);
    EXPECT_EQ(paragraphs.mid(paragraphs.size() - 2),
              (QStringList{twelveThousand.left(cut + 5), twelveThousand.mid(cut + 5)}));
}
