/*
 * Exercises the notes store on real files in a temporary folder: a note is a package folder with
 * its text plus a JSON record of its placement, both named after an encoded key. Besides saving
 * and loading, the tests cover what may stand in the way, such as damaged, oversized or foreign
 * files, links, pipes and a full disk. They check the files left behind as well as the two
 * callbacks, onProblem for alerts and onWritten for the outcome of a write. The last tests cover
 * writes queued in the background and text kept for a later write.
 */
#include "core/tracking/NotesStore.h"

#include "TrackingTestSupport.h"
#include "support/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <sys/time.h>
#include <thread>

using namespace vorlune;
using fake::utc;
using vorlune::test::fileContents;
using vorlune::test::writeFile;

namespace {

// A note as the note panel writes it: rich text with a checklist and an inlined image.
const QString noteHtml = QStringLiteral(
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" \"http://www.w3.org/TR/REC-html40/strict.dtd\">\n"
    "<html><head><meta name=\"qrichtext\" content=\"1\" /></head><body>\n"
    "<p><span style=\" font-weight:700;\">Groceries</span></p>\n"
    "<p>\u2610 Buy milk</p>\n<p>\u2611 Eggs \U0001F95A</p>\n"
    "<p><img src=\"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==\" /></p>\n"
    "</body></html>");

class NotesStoreTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    QString notesFolder() const { return folder.filePath(QStringLiteral("Vorlune/Notes")); }

    // Keeps what the store tells: each alert ("title|detail") and each file a write failed for.
    void hearTheStore()
    {
        // Tests call this after their first saves, so the lists hold only what follows. An empty
        // reason in onWritten means that the write succeeded, and such calls are left out.
        store.onProblem = [this](const QString &title, const QString &detail) { told << title + u'|' + detail; };
        store.onWritten = [this](const QString &path, const QString &reason) {
            if (!reason.isEmpty())
                failed << path;
        };
    }

    QStringList told;
    QStringList failed;
    QTemporaryDir folder;
    // 1 March 2025, 09:30:00.400 UTC. The 400 milliseconds are there to show that written times
    // are cut to whole seconds.
    std::shared_ptr<fake::ManualClock> clock = std::make_shared<fake::ManualClock>(utc(9, 30, 0, 400, 1, 3));
    // Declared after folder and clock because its initializer uses both.
    NotesStore store{folder.filePath(QStringLiteral("Vorlune/Notes")), clock};
};

} // namespace

// Whatever is not a letter, mark or digit becomes its UTF-8 bytes in percent form; the colon turns
// into %3A and the memo emoji into four bytes. As dots and slashes are encoded too, a key like
// ../../etc/passwd stays a single file name inside the notes folder. Letters beyond ASCII,
// combining marks and other scripts' digits stay readable. Each name must decode back to its exact
// key.
TEST(NotesFileNameTest, KeysArePercentEncodedDownToLettersMarksAndDigits)
{
    for (const auto &[key, base] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("ABC123"), QStringLiteral("ABC123")},
             {QStringLiteral("primary:6F1C"), QStringLiteral("primary%3A6F1C")},
             {QStringLiteral("link:0A1B2C3D"), QStringLiteral("link%3A0A1B2C3D")},
             {QStringLiteral("9F0E-77"), QStringLiteral("9F0E%2D77")},
             {QStringLiteral("a b.c#"), QStringLiteral("a%20b%2Ec%23")},
             {QStringLiteral("Caf\u00e9 e\u0301 \u03a9\u0663"), QStringLiteral("Caf\u00e9%20e\u0301%20\u03a9\u0663")},
             {QStringLiteral("\U0001F4DD"), QStringLiteral("%F0%9F%93%9D")},
             {QStringLiteral("../../etc/passwd"), QStringLiteral("%2E%2E%2F%2E%2E%2Fetc%2Fpasswd")},
             {QStringLiteral("."), QStringLiteral("%2E")},
             {QStringLiteral("\uFEFFkey\uFEFF"), QStringLiteral("%EF%BB%BFkey%EF%BB%BF")},
         }) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(NotesStore::fileBase(key), base);
        EXPECT_EQ(NotesStore::keyFromFileBase(base), key);
    }
}

// A lone surrogate has no valid UTF-8 form. Its three raw bytes ED A0 80 are encoded all the same,
// so the slash behind it still cannot act as a path separator, but strict decoding refuses them.
TEST(NotesFileNameTest, KeyThatIsNoValidTextIsStillEncodedNeverUsedRaw)
{
    const QString lone = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("/b");
    EXPECT_EQ(NotesStore::fileBase(lone), QStringLiteral("a%ED%A0%80%2Fb"));
    // Such a name does not decode back to a key.
    EXPECT_EQ(NotesStore::keyFromFileBase(QStringLiteral("a%ED%A0%80%2Fb")), std::nullopt);
}

TEST_F(NotesStoreTest, FilesAreNamedAfterTheEncodedKey)
{
    // Nothing has been saved yet: the store made its folder when it was constructed.
    EXPECT_TRUE(QDir(notesFolder()).exists());
    EXPECT_EQ(store.contentUrl(QStringLiteral("primary:6F1C")), notesFolder() + QStringLiteral("/primary%3A6F1C.rtfd"));
    EXPECT_EQ(store.metaUrl(QStringLiteral("primary:6F1C")), notesFolder() + QStringLiteral("/primary%3A6F1C.json"));
}

// Moving takes text and placement record together. It is refused, with both notes left as they
// were, when the target already has a note, and also when there is nothing to move.
TEST_F(NotesStoreTest, ANoteMovesToAKeyWithoutOneAndNeverOverwrites)
{
    const QString from = QStringLiteral("gone:1");
    const QString to = QStringLiteral("here:2");
    ASSERT_TRUE(store.saveContent(noteHtml, from));
    NoteMeta placed = store.loadMeta(from);
    placed.isDocked = true;
    ASSERT_TRUE(store.saveMeta(placed, from));
    EXPECT_TRUE(store.moveKey(from, to));
    EXPECT_FALSE(store.hasNote(from));
    EXPECT_EQ(store.loadContent(to), noteHtml);
    EXPECT_TRUE(store.loadMeta(to).isDocked);

    ASSERT_TRUE(store.saveContent(QStringLiteral("<p>other</p>"), from));
    EXPECT_FALSE(store.moveKey(from, to));
    EXPECT_EQ(store.loadContent(to), noteHtml);
    EXPECT_TRUE(store.hasNote(from));
    EXPECT_FALSE(store.moveKey(QStringLiteral("none"), QStringLiteral("other")));
}

// Loading a key without a note gives an empty text, so hasNote() is what tells a missing note
// apart.
TEST_F(NotesStoreTest, NoteWithChecklistAndImageSurvivesSaveAndLoad)
{
    const QString key = QStringLiteral("link:0A1B2C3D");
    EXPECT_FALSE(store.hasNote(key));
    EXPECT_EQ(store.loadContent(key), QString());
    ASSERT_TRUE(store.saveContent(noteHtml, key));
    EXPECT_TRUE(store.hasNote(key));
    EXPECT_EQ(store.loadContent(key), noteHtml);
    EXPECT_TRUE(QFileInfo(notesFolder() + QStringLiteral("/link%3A0A1B2C3D.rtfd")).isDir());
    EXPECT_EQ(QDir(store.contentUrl(key)).entryList(QDir::Files), QStringList{NotesStore::documentName});

    // A second save replaces the package whole and leaves nothing else behind.
    ASSERT_TRUE(store.saveContent(QStringLiteral("<p>short</p>"), key));
    EXPECT_EQ(store.loadContent(key), QStringLiteral("<p>short</p>"));
    // Hidden entries are listed too, since the working folder of a save has a name that begins
    // with a dot.
    EXPECT_EQ(QDir(notesFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("link%3A0A1B2C3D.rtfd")});
}

TEST_F(NotesStoreTest, FolderThatIsGoneMakesSavesFailAndLoadsEmpty)
{
    const QString key = QStringLiteral("k");
    ASSERT_TRUE(store.saveContent(noteHtml, key));
    QDir(notesFolder()).removeRecursively();
    // A plain file now takes the folder's place, so the store cannot simply create the folder
    // again.
    writeFile(folder.filePath(QStringLiteral("Vorlune/Notes")), "not a folder");
    auto failed = store.saveContent(QStringLiteral("<p>new</p>"), key);
    ASSERT_FALSE(failed);
    // The error carries a text that can be shown to the user; the loads below stay quiet and come
    // back empty.
    EXPECT_FALSE(failed.error().description().isEmpty());
    EXPECT_FALSE(store.saveMeta(NoteMeta{}, key));
    EXPECT_EQ(store.loadContent(key), QString());
    EXPECT_TRUE(store.keysWithNotes().isEmpty());
}

// The file is renamed, not deleted, so its content can still be rescued. The suffix holds the
// clock's time in whole seconds, with hyphens for the colons.
TEST_F(NotesStoreTest, AFileInPlaceOfANotesFolderIsSetAsideAndTheNextSaveWritesAFreshOne)
{
    writeFile(store.contentUrl(QStringLiteral("k")), "a plain file, not a package");
    QStringList told;
    store.onProblem = [&](const QString &title, const QString &) { told << title; };
    // The check looks at the name alone, so the key counts as having a note before loading finds
    // out what is there.
    EXPECT_TRUE(store.hasNote(QStringLiteral("k")));
    EXPECT_EQ(store.loadContent(QStringLiteral("k")), QString());
    EXPECT_EQ(told, QStringList{"Your note could not be read"});
    EXPECT_EQ(fileContents(store.contentUrl(QStringLiteral("k")) + ".corrupt-2025-03-01T09-30-00Z"),
              "a plain file, not a package");
    ASSERT_TRUE(store.saveContent(noteHtml, QStringLiteral("k")));
    EXPECT_EQ(store.loadContent(QStringLiteral("k")), noteHtml);
}

// Only packages whose names decode to a key are listed. Here %zz is no percent code, ED A0 80 is
// no valid UTF-8, and the other two files are not packages. A record without a text does not make
// a note, while an empty package does.
TEST_F(NotesStoreTest, KeysWithNotesDecodeTextItemsAndSkipTheRest)
{
    QDir(notesFolder()).mkdir(QStringLiteral("9F0E%2D77.rtfd"));
    QDir(notesFolder()).mkdir(QStringLiteral("%zz.rtfd"));
    QDir(notesFolder()).mkdir(QStringLiteral("a%ED%A0%80.rtfd"));
    writeFile(notesFolder() + QStringLiteral("/notes.txt"), "x");
    writeFile(notesFolder() + QStringLiteral("/orphan.json"), "{}");
    ASSERT_TRUE(store.saveContent(noteHtml, QStringLiteral("primary:6F1C")));
    QStringList keys = store.keysWithNotes();
    // Sorted here so that the test does not depend on the order of the listing.
    keys.sort();
    EXPECT_EQ(keys, (QStringList{QStringLiteral("9F0E-77"), QStringLiteral("primary:6F1C")}));
}

TEST_F(NotesStoreTest, PlacementRecordIsWrittenSortedWithTheTimeOfTheSave)
{
    NoteMeta meta;
    meta.frame = NoteFrame{100, 200, 320, 240};
    meta.isDocked = true;
    meta.edge = NoteEdge::left;
    meta.edgeOffset = 0.25;
    meta.isVisible = true;
    // A date far in the past, to show that saving replaces it with the clock's time.
    meta.updatedAt = utc(1, 0, 0, 0, 1, 1, 2000);
    ASSERT_TRUE(store.saveMeta(meta, QStringLiteral("k")));
    QFile file(store.metaUrl(QStringLiteral("k")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // simplified() folds line breaks and indentation into single blanks, so only members, their
    // order and their values are compared. The frame is written as two pairs, position then size.
    EXPECT_EQ(text.simplified(),
              QStringLiteral("{ \"edge\": \"left\", \"edgeOffset\": 0.25, \"frame\": [ [ 100, 200 ], [ 320, 240 ] ], "
                             "\"isDocked\": true, \"isVisible\": true, \"updatedAt\": \"2025-03-01T09:30:00Z\" }"));
    // The time read back has lost the 400 milliseconds of the clock.
    meta.updatedAt = utc(9, 30, 0, 0, 1, 3);
    EXPECT_EQ(store.loadMeta(QStringLiteral("k")), meta);
}

// A record is taken whole or not at all: one missing member, unknown edge, wrong type or time with
// fractions makes the entire record count as damaged. The file is then set aside under a dated
// name, the user is told once with that name, and the default placement is used.
TEST_F(NotesStoreTest, DamagedRecordsAreSetAsideToldAndReadAsTheDefaultPlacement)
{
    const NoteMeta fallback = NoteMeta::defaultPlacement(clock->wallNow());
    EXPECT_FALSE(fallback.isVisible);
    EXPECT_EQ(fallback.edge, NoteEdge::right);
    EXPECT_EQ(fallback.edgeOffset, 0.4);
    // A missing record gives the same default as a damaged one.
    EXPECT_EQ(store.loadMeta(QStringLiteral("missing")), fallback);
    for (const char *json : {
             "",
             "not json",
             "[]",
             R"({"edge": "left", "edgeOffset": 0.4, "isDo)",
             R"({"edgeOffset": 0.4, "isDocked": false, "isVisible": true, "updatedAt": "2025-03-01T09:30:00Z"})",
             R"({"edge": "top", "edgeOffset": 0.4, "isDocked": false, "isVisible": true, "updatedAt": "2025-03-01T09:30:00Z"})",
             R"({"edge": "left", "edgeOffset": "0.4", "isDocked": false, "isVisible": true, "updatedAt": "2025-03-01T09:30:00Z"})",
             R"({"edge": "left", "edgeOffset": 0.4, "isDocked": false, "isVisible": true, "updatedAt": "yesterday"})",
             R"({"edge": "left", "edgeOffset": 0.4, "isDocked": false, "isVisible": true, "updatedAt": "2025-03-01T09:30:00.5Z"})",
             R"({"edge": "left", "edgeOffset": 0.4, "frame": [1, 2], "isDocked": false, "isVisible": true, "updatedAt": "2025-03-01T09:30:00Z"})",
         }) {
        SCOPED_TRACE(json);
        QTemporaryDir home;
        // Each case has its own folder, because the clock stands still and every kept copy would
        // get the same name.
        NotesStore notes(home.path(), clock);
        QStringList told;
        notes.onProblem = [&](const QString &title, const QString &detail) { told << title + u'|' + detail; };
        writeFile(notes.metaUrl(QStringLiteral("k")), json);
        EXPECT_EQ(notes.loadMeta(QStringLiteral("k")), fallback);
        const QString kept = notes.metaUrl(QStringLiteral("k")) + ".corrupt-2025-03-01T09-30-00Z";
        EXPECT_EQ(fileContents(kept, "(none)"), QByteArray(json));
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].contains(kept)) << told[0].toStdString();
        // The next save writes a sound record beside the kept copy.
        NoteMeta stored = fallback;
        // What was saved differs from the fallback only in its time, which is now in whole
        // seconds.
        stored.updatedAt = utc(9, 30, 0, 0, 1, 3);
        ASSERT_TRUE(notes.saveMeta(fallback, QStringLiteral("k")));
        EXPECT_EQ(notes.loadMeta(QStringLiteral("k")), stored);
        EXPECT_EQ(told.size(), 1);
    }
}

TEST_F(NotesStoreTest, DamagedTextIsSetAsideToldAndTheNoteStartsEmpty)
{
    // The cases are an empty file, blanks only, binary data, a Latin-1 letter that is no valid
    // UTF-8, and text without markup. The binary one passes its length of 16, as it holds zero
    // bytes at which the string would otherwise end.
    for (const QByteArray &html : {
             QByteArray(),
             QByteArray("  \n"),
             QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
             QByteArray("<p>caf\xe9</p>"),
             QByteArray("just some words"),
         }) {
        SCOPED_TRACE(html.toStdString());
        QTemporaryDir home;
        NotesStore notes(home.path(), clock);
        QStringList told;
        notes.onProblem = [&](const QString &title, const QString &detail) { told << title + u'|' + detail; };
        ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("k.rtfd")));
        writeFile(notes.documentUrl(QStringLiteral("k")), html);
        EXPECT_EQ(notes.loadContent(QStringLiteral("k")), QString());
        // The damaged text is kept inside the package, beside the place of the original.
        const QString kept = notes.documentUrl(QStringLiteral("k")) + ".corrupt-2025-03-01T09-30-00Z";
        EXPECT_EQ(fileContents(kept, "(none)"), html);
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].startsWith("Your note could not be read|"));
        EXPECT_TRUE(told[0].contains(kept));
        // The kept copy stays with the note.
        ASSERT_TRUE(notes.saveContent(noteHtml, QStringLiteral("k")));
        EXPECT_EQ(notes.loadContent(QStringLiteral("k")), noteHtml);
        // A save replaces the package as a whole, so it has to carry the kept copy over into the
        // new one.
        EXPECT_TRUE(QFileInfo::exists(kept));
        EXPECT_EQ(told.size(), 1);
    }
}

// A file over the size limit may be sound, so it is neither renamed nor overwritten. Until it is
// gone, saves to it fail; text and record are treated the same way, each by itself.
TEST_F(NotesStoreTest, ANoteFileTooLargeToReadIsToldOnceAndNeverWrittenOver)
{
    const QString key = QStringLiteral("k");
    ASSERT_TRUE(store.saveContent(noteHtml, key));
    ASSERT_TRUE(store.saveMeta(NoteMeta{}, key));
    // Connected only now, so the two saves above are not recorded.
    hearTheStore();
    for (const QString &path : {store.documentUrl(key), store.metaUrl(key)}) {
        SCOPED_TRACE(path.toStdString());
        told.clear();
        failed.clear();
        // Sparse: it takes no room on the disk.
        QFile large(path);
        ASSERT_TRUE(large.open(QIODevice::WriteOnly));
        ASSERT_TRUE(large.resize(200 * 1024 * 1024));
        large.close();

        // Loads both files twice. The sound one gives no alert, and the large one gives its alert
        // on the first load only.
        for (int load = 0; load < 2; ++load) {
            (void)store.loadContent(key);
            (void)store.loadMeta(key);
        }
        ASSERT_EQ(told.size(), 1) << "told " << told.size() << " times";
        EXPECT_TRUE(told[0].contains(path));
        EXPECT_TRUE(told[0].contains("larger than")) << told[0].toStdString();
        const bool text = path == store.documentUrl(key);
        // Only the save to the file under test is expected to fail.
        EXPECT_FALSE(text ? store.saveContent(noteHtml, key) : store.saveMeta(NoteMeta{}, key));
        // The alert said changes are not saved there: no second one says otherwise.
        EXPECT_TRUE(failed.isEmpty()) << failed.join(u' ').toStdString();
        EXPECT_EQ(told.size(), 1);
        EXPECT_EQ(QFileInfo(path).size(), 200 * 1024 * 1024);

        // Moved away by the user: the next save writes a fresh file.
        ASSERT_TRUE(QFile::remove(path));
        EXPECT_TRUE(text ? store.saveContent(noteHtml, key) : store.saveMeta(NoteMeta{}, key));
        // The new file is small, so the large one was really replaced and not written into.
        EXPECT_LT(QFileInfo(path).size(), 64 * 1024);
    }
}

// A folder where the record belongs stays in place instead of being set aside. The load alerts
// once and falls back to the default; the saves fail without a second alert or a call to
// onWritten, and the store recovers by itself once the folder is gone.
TEST_F(NotesStoreTest, AFolderInPlaceOfARecordIsToldOnceAndWhatTheAlertSaysHappens)
{
    const QString key = QStringLiteral("k");
    ASSERT_TRUE(QDir().mkpath(store.metaUrl(key)));
    hearTheStore();

    EXPECT_FALSE(store.loadMeta(key).isVisible);
    EXPECT_FALSE(store.saveMeta(NoteMeta{}, key));
    EXPECT_FALSE(store.saveMeta(NoteMeta{}, key));
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains("changes are not saved there until it is repaired or moved away"))
        << told[0].toStdString();
    EXPECT_TRUE(failed.isEmpty()) << failed.join(u' ').toStdString();
    EXPECT_TRUE(QFileInfo(store.metaUrl(key)).isDir());

    // Moved away: the next change is saved.
    ASSERT_TRUE(QDir().rmdir(store.metaUrl(key)));
    EXPECT_TRUE(store.saveMeta(NoteMeta{}, key));
    EXPECT_TRUE(failed.isEmpty());
}

// The new text has to be complete elsewhere before it takes the place of the old one, or a write
// that stops halfway would destroy both.
TEST_F(NotesStoreTest, ASaveThatRunsOutOfRoomKeepsTheWholeEarlierTextAndNamesTheTextFile)
{
    const QString key = QStringLiteral("k");
    ASSERT_TRUE(store.saveContent(noteHtml, key));
    QStringList told;
    store.onWritten = [&](const QString &path, const QString &reason) { told << path + u'|' + reason; };
    std::expected<void, NoteFileError> saved;
    {
        // The cap holds only within these braces. Half the size of the earlier text is surely too
        // little for the longer one, so the write stops partway with EFBIG.
        const test::FileSizeCap full(noteHtml.toUtf8().size() / 2);
        saved = store.saveContent(noteHtml + QStringLiteral("<p>and bread</p>"), key);
    }
    ASSERT_FALSE(saved);
    // The path named is the note's text file, not the temporary one that really ran out of room,
    // which would mean nothing to the user.
    EXPECT_EQ(saved.error().path, store.documentUrl(key));
    EXPECT_EQ(told, QStringList{store.documentUrl(key) + u'|' + QString::fromLocal8Bit(std::strerror(EFBIG))});
    EXPECT_EQ(store.loadContent(key), noteHtml);
    // The unfinished file is cleaned up at once, hidden ones included.
    EXPECT_EQ(QDir(store.contentUrl(key)).entryList(QDir::Files | QDir::Hidden), QStringList{"index.html"});

    // Room again: the next save is whole.
    ASSERT_TRUE(store.saveContent(QStringLiteral("<p>and bread</p>"), key));
    EXPECT_EQ(store.loadContent(key), QStringLiteral("<p>and bread</p>"));
    // Success is told as well, with an empty reason, so a listener can take back an earlier
    // warning.
    EXPECT_EQ(told.last(), store.documentUrl(key) + u'|');
}

// An absent frame and a null one both read as no frame. A time with an offset is converted: 10:30
// at +01:00 is 09:30 UTC.
TEST_F(NotesStoreTest, FrameIsOptionalAndUnknownMembersAreIgnored)
{
    for (const char *json : {
             R"({"edge": "left", "edgeOffset": 0.7, "isDocked": true, "isVisible": true, "updatedAt": "2025-03-01T10:30:00+01:00", "extra": 1})",
             R"({"edge": "left", "edgeOffset": 0.7, "frame": null, "isDocked": true, "isVisible": true, "updatedAt": "2025-03-01T09:30:00Z"})",
         }) {
        SCOPED_TRACE(json);
        writeFile(store.metaUrl(QStringLiteral("k")), json);
        const NoteMeta meta = store.loadMeta(QStringLiteral("k"));
        EXPECT_FALSE(meta.frame);
        EXPECT_TRUE(meta.isVisible);
        EXPECT_EQ(meta.edgeOffset, 0.7);
        EXPECT_EQ(meta.updatedAt, utc(9, 30, 0, 0, 1, 3));
    }
}

// Deleting works for a key with nothing, with only a record, or with both files, and leaves the
// folder empty in the end.
TEST_F(NotesStoreTest, DeleteRemovesWhateverTheKeyHas)
{
    store.deleteKey(QStringLiteral("nothing"));
    ASSERT_TRUE(store.saveMeta(NoteMeta{}, QStringLiteral("record")));
    store.deleteKey(QStringLiteral("record"));
    EXPECT_FALSE(QFileInfo::exists(store.metaUrl(QStringLiteral("record"))));
    ASSERT_TRUE(store.saveContent(noteHtml, QStringLiteral("both")));
    ASSERT_TRUE(store.saveMeta(NoteMeta{}, QStringLiteral("both")));
    store.deleteKey(QStringLiteral("both"));
    EXPECT_FALSE(store.hasNote(QStringLiteral("both")));
    EXPECT_TRUE(QDir(notesFolder()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// Opening a store clears away temporary files and working folders that an interrupted save left
// behind, also inside a package. Only old ones go: an entry changed just now could belong to a
// save still under way.
TEST_F(NotesStoreTest, WhatSavesCutShortLeftBehindIsRemovedAtTheNextStart)
{
    const QString note = QStringLiteral("primary:6F1C");
    ASSERT_TRUE(store.saveContent(noteHtml, note));
    const QDir notes(notesFolder());
    // Makes one leftover, a file or a folder with a half-written text. The time is set here for
    // files only, since QFile cannot open a folder.
    const auto leave = [&](const QString &name, bool folder, const QDateTime &modified) {
        if (folder) {
            ASSERT_TRUE(notes.mkpath(name));
            writeFile(notes.filePath(name + QStringLiteral("/index.html")), "half");
        } else {
            writeFile(notes.filePath(name), "half");
        }
        if (folder)
            return;
        QFile touched(notes.filePath(name));
        ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
        ASSERT_TRUE(touched.setFileTime(modified, QFileDevice::FileModificationTime));
    };
    const QDateTime old = clock->wallNow().addSecs(-3600);
    leave(QStringLiteral(".primary%3A6F1C.saving-Ab12Cd"), true, old);
    leave(QStringLiteral("primary%3A6F1C.json.Zy98Xw"), false, old);
    leave(QStringLiteral("primary%3A6F1C.json.fresh1"), false, clock->wallNow());
    leave(QStringLiteral("primary%3A6F1C.rtfd/index.html.Qw12Er"), false, old);
    // A folder's time is that of its making: it is older than this test's clock only when set so.
    const struct timeval times[2] = {{old.toSecsSinceEpoch(), 0}, {old.toSecsSinceEpoch(), 0}};
    // Comes after the folder has been filled, because creating a file in it renews its
    // modification time.
    ASSERT_EQ(::utimes(QFile::encodeName(notes.filePath(".primary%3A6F1C.saving-Ab12Cd")).constData(), times), 0);

    // The cleaning runs in the constructor, so a second store on the same folder stands for the
    // next start of the program.
    NotesStore reopened(notesFolder(), clock);
    QStringList left = notes.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.sort();
    EXPECT_EQ(left, (QStringList{"primary%3A6F1C.json.fresh1", "primary%3A6F1C.rtfd"}));
    EXPECT_EQ(reopened.loadContent(note), noteHtml);
    EXPECT_EQ(QDir(reopened.contentUrl(note)).entryList(QDir::Files | QDir::Hidden), QStringList{"index.html"});
    EXPECT_EQ(reopened.startupProblem(), std::nullopt);
}

// The store can still be constructed when its folder is unusable; the caller has to ask
// startupProblem() for the path and the reason.
TEST_F(NotesStoreTest, AFolderThatTakesNoNoteIsToldAtStart)
{
    writeFile(folder.filePath(QStringLiteral("NotAFolder")), "x");
    NotesStore blocked(folder.filePath(QStringLiteral("NotAFolder")), clock);
    ASSERT_TRUE(blocked.startupProblem());
    EXPECT_EQ(blocked.startupProblem()->path, folder.filePath(QStringLiteral("NotAFolder")));
    EXPECT_EQ(blocked.startupProblem()->reason, "it is not a folder");
}

// Neither the target of a link nor a pipe is read: the text comes back empty and the record as the
// default. An ordinary open of the pipe would wait for a writer and hang.
TEST_F(NotesStoreTest, ANoteIsNeverReadThroughALinkOrFromAPipe)
{
    const QString key = QStringLiteral("k");
    writeFile(folder.filePath(QStringLiteral("secret")), "secret");
    ASSERT_TRUE(QDir(notesFolder()).mkpath(QStringLiteral("k.rtfd")));
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("secret")),
                            notesFolder() + QStringLiteral("/k.rtfd/index.html")));
    EXPECT_EQ(store.loadContent(key), QString());
    ASSERT_EQ(::mkfifo(QFile::encodeName(store.metaUrl(key)).constData(), 0600), 0);
    EXPECT_EQ(store.loadMeta(key), NoteMeta::defaultPlacement(clock->wallNow()));
}

// The package itself is a link to a folder of the user's. Following it would show foreign text, a
// save would replace that folder's files, and a delete would empty it.
TEST_F(NotesStoreTest, ANotePackageThatIsALinkIsNeverReplacedReadOrDeletedThrough)
{
    const QString key = QStringLiteral("k");
    const QString keep = folder.filePath(QStringLiteral("keep"));
    ASSERT_TRUE(QDir().mkpath(keep));
    writeFile(keep + QStringLiteral("/letter.txt"), "Dear all");
    writeFile(keep + QStringLiteral("/index.html"), "<p>mine</p>");
    ASSERT_TRUE(QFile::link(keep, store.contentUrl(key)));
    QStringList told;
    store.onWritten = [&](const QString &path, const QString &reason) { told << path + u'|' + reason; };

    QStringList problems;
    store.onProblem = [&](const QString &title, const QString &detail) { problems << title + u'|' + detail; };

    EXPECT_EQ(store.loadContent(key), QString());
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains("symbolic link")) << problems[0].toStdString();
    const auto saved = store.saveContent(noteHtml, key);
    ASSERT_FALSE(saved);
    const QString reason = "the folder " + store.contentUrl(key)
        + " cannot be used: it is a symbolic link, which Vorlune does not follow";
    // The save returns the full reason to its caller, but onWritten stays silent because the load
    // has already raised the alert.
    EXPECT_EQ(saved.error().reason, reason);
    EXPECT_TRUE(told.isEmpty()) << "told as it was read, once";
    // Nothing is left behind for the leftover cleaner either.
    EXPECT_EQ(QDir(notesFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"k.rtfd"});

    // Deleting the key removes the link itself; both files in the folder it pointed to remain.
    store.deleteKey(key);
    EXPECT_FALSE(QFileInfo(store.contentUrl(key)).isSymLink());
    QDir kept(keep);
    EXPECT_EQ(kept.entryList(QDir::Files), (QStringList{"index.html", "letter.txt"}));

    // Nor is a pipe where the package belongs waited on or replaced.
    ASSERT_EQ(::mkfifo(QFile::encodeName(store.contentUrl(key)).constData(), 0600), 0);
    EXPECT_EQ(store.loadContent(key), QString());
    // The pipe is a new obstacle found after the link was deleted, so it gets an alert of its own.
    ASSERT_EQ(problems.size(), 2);
    EXPECT_TRUE(problems[1].contains("it is not a folder")) << problems[1].toStdString();
    EXPECT_FALSE(store.saveContent(noteHtml, key));
}

// The name matches that of a working folder, so the cleaning at start removes it. It must remove
// the link alone: deleting recursively through it would take the user's letter along.
TEST_F(NotesStoreTest, ALeftoverSavingLinkIsRemovedWithoutFollowingIt)
{
    const QString keep = folder.filePath(QStringLiteral("keep"));
    ASSERT_TRUE(QDir().mkpath(keep));
    writeFile(keep + QStringLiteral("/letter.txt"), "Dear all");
    ASSERT_TRUE(QFile::link(keep, notesFolder() + QStringLiteral("/.k.saving-Ab12Cd")));
    NotesStore reopened(notesFolder(), clock);
    EXPECT_FALSE(QFileInfo(notesFolder() + QStringLiteral("/.k.saving-Ab12Cd")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(keep + QStringLiteral("/letter.txt")));
}

// When the notes folder itself is a link, the store neither reads nor writes behind it. How often
// this is told depends on when it is found: once through startupProblem() if it was so at the
// start, otherwise with each failed save.
TEST_F(NotesStoreTest, ALinkedNotesFolderIsToldOnceWhileTheNotesInItAreNeitherShownNorChanged)
{
    const QString key = QStringLiteral("k");
    const QString keep = folder.filePath(QStringLiteral("keep"));
    ASSERT_TRUE(QDir().mkpath(keep + QStringLiteral("/k.rtfd")));
    writeFile(keep + QStringLiteral("/k.rtfd/index.html"), "<p>mine</p>");
    const QString linked = folder.filePath(QStringLiteral("Linked"));
    ASSERT_TRUE(QFile::link(keep, linked));
    QStringList told;
    const auto tell = [&](const QString &path, const QString &reason) {
        if (!reason.isEmpty())
            told << path + u'|' + reason;
    };

    // Linked at the start: told then, and by no save after.
    NotesStore atStart(linked, clock);
    ASSERT_TRUE(atStart.startupProblem());
    EXPECT_EQ(atStart.startupProblem()->path, linked);
    EXPECT_TRUE(atStart.refusesFolder());
    atStart.onWritten = tell;
    EXPECT_EQ(atStart.loadContent(key), QString());
    EXPECT_FALSE(atStart.saveContent(noteHtml, key));
    EXPECT_FALSE(atStart.saveMeta(NoteMeta{}, key));
    EXPECT_EQ(told, QStringList());

    // Linked while running: each save is told as the folder's failure, whichever file it was for.
    ASSERT_TRUE(store.saveContent(noteHtml, key));
    EXPECT_FALSE(store.refusesFolder());
    // The real folder has to go first, as a link cannot be made where something already exists.
    ASSERT_TRUE(QDir(notesFolder()).removeRecursively());
    ASSERT_TRUE(QFile::link(keep, notesFolder()));
    store.onWritten = tell;
    EXPECT_FALSE(store.saveContent(noteHtml, key));
    EXPECT_FALSE(store.saveMeta(NoteMeta{}, key));
    const QString reason = atStart.startupProblem()->reason;
    // Both saves name the notes folder and not their own files, with the same reason the other
    // store gave at its start.
    EXPECT_EQ(told, QStringList(2, notesFolder() + u'|' + reason));
    EXPECT_EQ(fileContents(keep + QStringLiteral("/k.rtfd/index.html")), "<p>mine</p>");
    EXPECT_EQ(QDir(keep).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"k.rtfd"});
}

// A text the store could not load again must not be written, as it would lock the user out of the
// note. The save is refused before the earlier text is touched.
TEST_F(NotesStoreTest, ATextLargerThanTheStoreReadsIsNotWrittenAndTheUserIsToldWhy)
{
    const QString key = QStringLiteral("k");
    ASSERT_TRUE(store.saveContent(noteHtml, key));
    QStringList told;
    store.onWritten = [&](const QString &path, const QString &reason) { told << path + u'|' + reason; };
    // Just over the limit once written as UTF-8, two bytes a letter.
    const QString large = QStringLiteral("<p>") + QString(NotesStore::contentSizeLimit / 2, QChar(0xE9))
        + QStringLiteral("</p>");
    // The large text is limit / 2 letters of two bytes each plus seven characters of markup, so it
    // passes the limit by at most seven bytes. Both ways of saving have to refuse it with the same
    // reason.
    for (const bool inBackground : {false, true}) {
        SCOPED_TRACE(inBackground ? "in the background" : "at once");
        told.clear();
        if (inBackground) {
            // Starts at -1, so that a callback that never came differs from one that said false,
            // which is 0. It is atomic because the callback may run on the writing thread.
            std::atomic<int> written = -1;
            store.saveContentInBackground(large, key, [&](bool done) { written = done; });
            // Waits until the queue is empty; only then may written and the files be looked at.
            store.finishWrites();
            EXPECT_EQ(written, 0);
        } else {
            EXPECT_FALSE(store.saveContent(large, key));
        }
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].startsWith(store.documentUrl(key) + QStringLiteral("|the note is too large to be saved")))
            << told[0].toStdString();
        EXPECT_EQ(store.loadContent(key), noteHtml);
    }
}

// Queued writes must not overtake one another, or an older text could end up as the final one.
// Each callback notes its number and whether the write succeeded.
TEST_F(NotesStoreTest, TextsSavedInTheBackgroundAreWrittenInTheOrderHandedOver)
{
    const QString key = QStringLiteral("k");
    QStringList done;
    std::mutex guard;
    for (int i = 0; i < 20; ++i) {
        store.saveContentInBackground(QStringLiteral("<p>save %1</p>").arg(i), key, [&, i](bool written) {
            std::lock_guard lock(guard);
            done << QStringLiteral("%1 %2").arg(i).arg(written);
        });
    }
    store.finishWrites();
    EXPECT_EQ(store.loadContent(key), QStringLiteral("<p>save 19</p>"));
    // The list can be read without the lock now, since finishWrites() has returned after the last
    // callback.
    ASSERT_EQ(done.size(), 20);
    EXPECT_EQ(done.first(), QStringLiteral("0 1"));
    EXPECT_EQ(done.last(), QStringLiteral("19 1"));
}

// keep() remembers a text without writing it, and writeKept() writes it later, if it is still the
// newest word on its note. Saving, deleting or moving the note drops what was kept before.
TEST_F(NotesStoreTest, ATextKeptIsWrittenOnlyWhenItIsNewerThanWhatWasHandedOverAndItsNoteStays)
{
    const QString key = QStringLiteral("k"), gone = QStringLiteral("gone"), moved = QStringLiteral("moved");
    // Kept after what was handed over: the last word is the kept one's, written from another thread.
    store.saveContentInBackground(QStringLiteral("<p>handed</p>"), key, nullptr);
    store.keep(key, QStringLiteral("<p>handed, then typed</p>"));
    // Runs on another thread to show that the caller need not be the one that kept the text. The
    // kept text must land after the queued one, not before it.
    std::thread([this] { store.writeKept(); }).join();
    EXPECT_EQ(store.loadContent(key), QStringLiteral("<p>handed, then typed</p>"));

    // Handed over after it was kept, or shown as handed over again: nothing kept is written.
    store.keep(key, QStringLiteral("<p>kept</p>"));
    store.saveContentInBackground(QStringLiteral("<p>kept, then saved</p>"), key, nullptr);
    store.writeKept();
    EXPECT_EQ(store.loadContent(key), QStringLiteral("<p>kept, then saved</p>"));
    store.keep(key, QStringLiteral("<p>typed, then undone</p>"));
    // Passing no text withdraws the one kept before, so the saved text remains.
    store.keep(key, std::nullopt);
    store.writeKept();
    EXPECT_EQ(store.loadContent(key), QStringLiteral("<p>kept, then saved</p>"));

    // The note of a desktop deleted, or moved to another, is not written back.
    store.keep(gone, QStringLiteral("<p>gone</p>"));
    // Were the kept text not dropped here, writeKept() would bring the deleted note back.
    store.deleteKey(gone);
    ASSERT_TRUE(store.saveContent(QStringLiteral("<p>to move</p>"), moved));
    store.keep(moved, QStringLiteral("<p>typed before the move</p>"));
    ASSERT_TRUE(store.moveKey(moved, QStringLiteral("there")));
    store.writeKept();
    EXPECT_FALSE(store.hasNote(gone));
    EXPECT_FALSE(store.hasNote(moved));
    // The move carries over what was saved, not the kept text, and nothing is written under the
    // old key.
    EXPECT_EQ(store.loadContent(QStringLiteral("there")), QStringLiteral("<p>to move</p>"));
}
