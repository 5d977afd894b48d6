/*
 * Drives DesktopWindowsModel with an in-memory window list and a fake picture source, and checks
 * what it publishes for a desktop: a window count, application badges, a thumbnail and, on
 * request, a full-size picture. A test fills the list and the picture cache, calls refresh, then
 * waitForIdle for the work that finishes later. The desktops have the keys key1 to key3, and
 * desktop 1 is treated as the one on screen. Counters in the fakes, such as reads and captures,
 * show which work was skipped.
 */
#include "Vorlune/state/ApplicationLookup.h"
#include "Vorlune/board/DesktopWindowsModel.h"
#include "platform/fake/FakeWindowPictureGrabber.h"
#include "platform/fake/FakeWindowPictureSource.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorlune;
using namespace vorlune::app;
using fake::FakeWindowPictureGrabber;
using fake::FakeWindowPictureSource;

namespace {

constexpr qint32 ownPid = 999;

// Windows and the desktops they are on, front to back.
class ListedWindows : public WindowSource {
public:
    QList<DesktopWindow> list;
    QHash<quint32, QList<quint64>> spaces;
    bool unreadable = false;
    int reads = 0;

    // The default bounds are the top-left quarter of the 1920 by 1080 test screen. The last field
    // gets the list's size before the append (0, then 1, and so on), so the frontmost window has
    // to be added first.
    void add(quint32 id, qint32 pid, quint64 space, QRectF bounds = QRectF(0, 0, 960, 540))
    {
        list.append(DesktopWindow{id, pid, QStringLiteral("proc%1").arg(pid), QString(), bounds, int(list.size())});
        spaces.insert(id, {space});
    }
    QList<DesktopWindow> windows() override { return list; }
    std::optional<QList<DesktopWindow>> readWindows() override
    {
        ++reads;
        return unreadable ? std::nullopt : std::optional(list);
    }
    QList<quint64> spacesOfWindow(quint32 window) override { return spaces.value(window); }
};

// One display whose space ids 1 to 3 match the space argument of add. Only the first desktop gets
// true for id == 1.
QList<DisplayDesktops> threeDesktops()
{
    DisplayDesktops section;
    section.display = DisplayId::main();
    for (quint64 id = 1; id <= 3; ++id) {
        Space space;
        space.id = SpaceId{id};
        section.desktops.append(
            Desktop(QStringLiteral("key%1").arg(id), std::nullopt, space, DisplayId::main(), std::nullopt, id == 1, int(id)));
    }
    return {section};
}

// Members are built in the order they are declared and destroyed in reverse, so the model, which
// is handed references to the ones above it, must stay below them.
class DesktopWindowsModelTest : public ::testing::Test {
protected:
    // Runs after the members are built, so the lookup has to find the entry when a test asks for
    // it, not in its constructor. Leaving scope closes the file and writes its text out.
    void SetUp() override
    {
        QFile entry(folder.filePath("bluenotes.desktop"));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Blue Notes\nExec=bluenotes\nIcon=bluenotes\n");
    }

    QTemporaryDir folder;
    ListedWindows windows;
    FakeWindowPictureSource pictures;
    ApplicationLookup applications{QStringList{folder.path()}};
    DesktopWindowsModel model{windows, &pictures, applications, ownPid};
    const QRectF screen{0, 0, 1920, 1080};
};

} // namespace

TEST_F(DesktopWindowsModelTest, CountsAndApplicationsArePublishedAtOnceFrontToBack)
{
    windows.add(10, 5, 1);
    windows.add(11, 7, 1);
    windows.add(12, 5, 1);
    windows.add(13, ownPid, 2); // Vorlune's own window never counts
    windows.add(14, 7, 2, QRectF(0, 0, 60, 40)); // too small for a picture, still a window
    pictures.applications.insert(10, WindowApplication{QStringLiteral("bluenotes"), QStringLiteral("BlueNotes"), {}});
    model.refresh(threeDesktops(), false, 1.0, screen);

    const auto first = model.preview(QStringLiteral("key1"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowCount, 3);
    ASSERT_EQ(first->apps.size(), 2);
    EXPECT_EQ(first->apps[0].id, 5);
    EXPECT_EQ(first->apps[0].name, "Blue Notes"); // from the desktop entry its class names
    EXPECT_EQ(first->apps[1].name, "proc7");       // no class: the process
    // Window 13 is skipped as the model's own and window 14 counts, which gives 1. At 60 by 40 it
    // gets no badge, so apps is empty though the count is not.
    EXPECT_EQ(model.windowCount(QStringLiteral("key2")), 1);
    EXPECT_TRUE(model.preview(QStringLiteral("key2"))->apps.isEmpty());
    EXPECT_EQ(model.windowCount(QStringLiteral("key3")), 0);
    EXPECT_TRUE(first->thumbnail.isNull());
    EXPECT_EQ(pictures.captures, 0); // pictures off: nothing is pictured
}

// The count is an empty optional here, not the 0 that a desktop without windows gets, so a failed
// read is not shown as an empty desktop.
TEST_F(DesktopWindowsModelTest, AnUnreadableWindowListLeavesEveryCountUnknown)
{
    windows.add(10, 5, 1);
    windows.unreadable = true;
    model.refresh(threeDesktops(), true, 1.0, screen);
    EXPECT_FALSE(model.windowCount(QStringLiteral("key1")));
    EXPECT_TRUE(model.previews().isEmpty());
}

TEST_F(DesktopWindowsModelTest, CachedPicturesMakeTheFirstThumbnailAndTheShownWindowsArePicturedAgain)
{
    windows.add(10, 5, 1);
    windows.add(20, 6, 2);
    pictures.pictures.store(20, FakeWindowPictureGrabber::picture(QSize(960, 540), 0xFF22AA44));
    pictures.onCapture = [&] { pictures.pictures.store(10, FakeWindowPictureGrabber::picture(QSize(960, 540), 0xFF2266DD)); };
    model.refresh(threeDesktops(), true, 1.0, screen);

    // Desktop 2 was pictured when the user left it: its thumbnail is there from the first frame.
    ASSERT_FALSE(model.preview(QStringLiteral("key2"))->thumbnail.isNull());
    // No wait comes before these checks: the cached picture is composed, and the capture begun,
    // within refresh itself.
    EXPECT_EQ(pictures.captures, 1);
    // Two waits, because a finished capture can be followed by another round of composing.
    model.waitForIdle();
    model.waitForIdle();
    const auto shown = model.preview(QStringLiteral("key1"));
    ASSERT_FALSE(shown->thumbnail.isNull());
    // The 1920 by 1080 display is scaled by 176 / 1920 to 176 by 99 and centred, with 5.5 empty
    // rows above and below, so the window covers x 0 to 88 and y 5.5 to 55.
    EXPECT_EQ(shown->thumbnail.size(), QSize(176, 110));
    // The window fills the top-left quarter of the display: its colour is there.
    EXPECT_EQ(shown->thumbnail.pixel(40, 30) & 0xFFFFFF, 0x2266DDu);
    EXPECT_TRUE(model.preview(QStringLiteral("key3"))->thumbnail.isNull());
}

TEST_F(DesktopWindowsModelTest, NoPicturesWhereTheyCannotBeHad)
{
    windows.add(10, 5, 1);
    // This cached picture would be enough for a thumbnail, yet with a reason for being unavailable
    // set on the source it is not used and no capture is tried. The badges do not depend on it.
    pictures.pictures.store(10, FakeWindowPictureGrabber::picture(QSize(960, 540), 0xFF2266DD));
    pictures.unavailable = WindowPictureSource::noCompositeText;
    model.refresh(threeDesktops(), true, 1.0, screen);
    model.waitForIdle();
    EXPECT_TRUE(model.preview(QStringLiteral("key1"))->thumbnail.isNull());
    EXPECT_FALSE(model.preview(QStringLiteral("key1"))->apps.isEmpty());
    EXPECT_EQ(pictures.captures, 0);
}

TEST_F(DesktopWindowsModelTest, AWindowWhosePictureWasEvictedIsLeftOut)
{
    windows.add(10, 5, 1);
    // This window lands at x 88 to 176 and y 55 to 104.5 of the thumbnail, around (130, 80). The
    // missing picture leaves a hole at (40, 30) but does not hold back the rest.
    windows.add(11, 6, 1, QRectF(960, 540, 960, 540));
    pictures.pictures.store(11, FakeWindowPictureGrabber::picture(QSize(960, 540), 0xFF22AA44));
    model.refresh(threeDesktops(), true, 1.0, screen);
    model.waitForIdle();
    const QImage thumbnail = model.preview(QStringLiteral("key1"))->thumbnail;
    ASSERT_FALSE(thumbnail.isNull());
    EXPECT_EQ(qAlpha(thumbnail.pixel(40, 30)), 0); // window 10 has no picture: nothing drawn there
    EXPECT_EQ(thumbnail.pixel(130, 80) & 0xFFFFFF, 0x22AA44u);
}

// The second refresh comes before the first one's work is waited for, so results for window 10 may
// still arrive; they belong to a list that is gone and must not be published.
TEST_F(DesktopWindowsModelTest, OnlyTheLatestRefreshPublishes)
{
    windows.add(10, 5, 1);
    pictures.pictures.store(10, FakeWindowPictureGrabber::picture(QSize(960, 540), 0xFF2266DD));
    model.refresh(threeDesktops(), true, 1.0, screen);
    windows.list.clear();
    model.refresh(threeDesktops(), true, 1.0, screen);
    model.waitForIdle();
    model.waitForIdle();
    EXPECT_EQ(model.windowCount(QStringLiteral("key1")), 0);
    EXPECT_TRUE(model.preview(QStringLiteral("key1"))->thumbnail.isNull());
}

TEST_F(DesktopWindowsModelTest, FullSizePicturesAreComposedOnRequestFromTheLastCapture)
{
    // The smaller of the two ratios is used: min(1000 / 1600, 800 / 900) is 0.625, giving 1000 by
    // 562.5. With a height of 400 it is 400 / 900, giving 711.11 by 400.
    EXPECT_EQ(DesktopWindowsModel::fittedSize(QRectF(0, 0, 1600, 900), QSizeF(1000, 800)), QSizeF(1000, 562.5));
    const QSizeF narrow = DesktopWindowsModel::fittedSize(QRectF(0, 0, 1600, 900), QSizeF(1000, 400));
    EXPECT_NEAR(narrow.width(), 711.11, 0.01);
    EXPECT_EQ(narrow.height(), 400);

    windows.add(10, 5, 1);
    pictures.pictures.store(10, FakeWindowPictureGrabber::picture(QSize(960, 540), 0xFF2266DD));
    model.refresh(threeDesktops(), true, 0.5, screen); // a scale below 1 is taken as 1
    model.waitForIdle();
    model.requestFullPreview(QStringLiteral("key2"), QSizeF(1000, 800)); // no capture there
    model.requestFullPreview(QStringLiteral("key1"), QSizeF(0, 800));
    model.waitForIdle();
    EXPECT_TRUE(model.fullPreviews().isEmpty());
    model.requestFullPreview(QStringLiteral("key1"), QSizeF(1000, 800));
    model.waitForIdle();
    ASSERT_TRUE(model.fullPreviews().contains(QStringLiteral("key1")));
    // The screen is 16:9, so the fitted size is again 1000 by 562.5, cut to whole pixels. A scale
    // of 0.5 used as given would have made about 500 by 281.
    EXPECT_EQ(model.fullPreviews().value(QStringLiteral("key1")).size(), QSize(1000, 562));

    // A new refresh forgets the full-size pictures.
    model.refresh(threeDesktops(), true, 1.0, screen);
    EXPECT_TRUE(model.fullPreviews().isEmpty());
}

// A full-size request does not capture; it composes what the cache holds at that moment for the
// thumbnail's windows. A picture replaced since the refresh shows in its new form, and with the
// only one evicted there is no entry at all.
TEST_F(DesktopWindowsModelTest, AFullSizePictureTakesTheCachesPictureOfTheThumbnailsWindows)
{
    windows.add(10, 5, 1);
    pictures.pictures.store(10, FakeWindowPictureGrabber::picture(QSize(960, 540), 0xFF2266DD));
    model.refresh(threeDesktops(), true, 1.0, screen);
    model.waitForIdle();
    // Pictured again since (as the user left its desktop): the newer picture is drawn.
    pictures.pictures.store(10, FakeWindowPictureGrabber::picture(QSize(960, 540), 0xFF22AA44));
    model.requestFullPreview(QStringLiteral("key1"), QSizeF(1000, 800));
    model.waitForIdle();
    const QImage full = model.fullPreviews().value(QStringLiteral("key1"));
    ASSERT_FALSE(full.isNull());
    EXPECT_EQ(full.pixel(250, 140) & 0xFFFFFF, 0x22AA44u);
    EXPECT_EQ(pictures.captures, 1); // composed, not pictured

    // Gone from the cache since: nothing left to compose.
    model.refresh(threeDesktops(), true, 1.0, screen);
    model.waitForIdle();
    pictures.pictures.evict(10);
    model.requestFullPreview(QStringLiteral("key1"), QSizeF(1000, 800));
    model.waitForIdle();
    EXPECT_FALSE(model.fullPreviews().contains(QStringLiteral("key1")));
}

TEST_F(DesktopWindowsModelTest, NoWindowPictureIsKeptOnceTheCacheLetsItGo)
{
    // Composed previews only: what the cache let go (a newer picture, a window
    // gone, the budget full) is not held on to by the Board.
    windows.add(10, 5, 1);
    windows.add(20, 6, 2);
    pictures.pictures.store(10, FakeWindowPictureGrabber::picture(QSize(960, 540), 0xFF2266DD));
    pictures.pictures.store(20, FakeWindowPictureGrabber::picture(QSize(960, 540), 0xFF22AA44));
    // QByteArray shares its data between copies, so these handles can tell whether anyone else
    // still holds the pixels: isDetached is true only when no other copy shares them.
    const QByteArray first = pictures.pictures.picture(10)->pixels;
    const QByteArray second = pictures.pictures.picture(20)->pixels;
    pictures.changes = 0;
    model.refresh(threeDesktops(), true, 1.0, screen);
    model.waitForIdle();
    model.waitForIdle();
    model.requestFullPreview(QStringLiteral("key1"), QSizeF(1000, 800));
    model.waitForIdle();
    ASSERT_FALSE(model.preview(QStringLiteral("key1"))->thumbnail.isNull());
    ASSERT_TRUE(model.fullPreviews().contains(QStringLiteral("key1")));

    pictures.pictures.store(10, FakeWindowPictureGrabber::picture(QSize(960, 540), 0xFF884422));
    pictures.pictures.evict(20);
    // The cache has dropped both buffers. Had the model kept a picture for its thumbnail or
    // full-size view, the data would still be shared and these would fail.
    EXPECT_TRUE(first.isDetached());
    EXPECT_TRUE(second.isDetached());
    // And a desktop's thumbnail is made again for its window's newer picture.
    pictures.changed();
    model.refresh(threeDesktops(), true, 1.0, screen);
    model.waitForIdle();
    model.waitForIdle();
    EXPECT_EQ(model.preview(QStringLiteral("key1"))->thumbnail.pixel(40, 30) & 0xFFFFFF, 0x884422u);
    EXPECT_TRUE(model.preview(QStringLiteral("key2"))->thumbnail.isNull());
}

// The bytes of the model's own composed images show up in the cache as heldElsewhere, at 4 bytes a
// pixel. At scale 2 a thumbnail takes 352 × 220 × 4 = 309,760 bytes and the full-size picture 2000
// × 1125 × 4 = 9,000,000.
TEST_F(DesktopWindowsModelTest, WhatTheModelComposedCountsAgainstTheCachesBudget)
{
    windows.add(10, 5, 1);
    windows.add(20, 6, 2);
    pictures.pictures.store(10, FakeWindowPictureGrabber::picture(QSize(960, 540), 0xFF2266DD));
    pictures.pictures.store(20, FakeWindowPictureGrabber::picture(QSize(960, 540), 0xFF22AA44));
    model.refresh(threeDesktops(), true, 2.0, screen);
    model.waitForIdle();
    model.waitForIdle();
    const qsizetype thumbnail = 352 * 220 * 4; // 176 × 110 points at scale 2
    EXPECT_EQ(pictures.pictures.heldElsewhere(), 2 * thumbnail);
    model.requestFullPreview(QStringLiteral("key1"), QSizeF(1000, 800));
    model.waitForIdle();
    EXPECT_EQ(pictures.pictures.heldElsewhere(), 2 * thumbnail + 2000 * 1125 * 4);

    // The full-size picture goes with the next refresh, the thumbnails with pictures.
    model.refresh(threeDesktops(), true, 2.0, screen);
    EXPECT_EQ(pictures.pictures.heldElsewhere(), 2 * thumbnail);
    model.refresh(threeDesktops(), false, 2.0, screen);
    EXPECT_EQ(pictures.pictures.heldElsewhere(), 0);
    {
        // The first model holds nothing by now, so the figure is this model's alone: two
        // thumbnails at scale 1, 154,880 bytes. The block ends its life before the last check.
        DesktopWindowsModel other{windows, &pictures, applications, ownPid};
        other.refresh(threeDesktops(), true, 1.0, screen);
        EXPECT_EQ(pictures.pictures.heldElsewhere(), 2 * 176 * 110 * 4);
    }
    EXPECT_EQ(pictures.pictures.heldElsewhere(), 0); // a model that goes lets go
}

TEST_F(DesktopWindowsModelTest, TheWindowListIsReadAgainOnlyAfterAWindowOrTheDesktopsChanged)
{
    windows.add(10, 5, 1);
    // With a value set, the source can tell whether anything changed, and the model may keep the
    // list it has read. Unset, as after the reset below, a refresh reads again.
    pictures.changes = 0;
    model.refresh(threeDesktops(), false, 1.0, screen);
    ASSERT_EQ(windows.reads, 1);

    // Nothing changed: what was read is shown again.
    windows.add(11, 5, 1);
    model.refresh(threeDesktops(), false, 1.0, screen);
    EXPECT_EQ(windows.reads, 1);
    EXPECT_EQ(model.windowCount(QStringLiteral("key1")), 1);

    pictures.changed();
    model.refresh(threeDesktops(), false, 1.0, screen);
    EXPECT_EQ(windows.reads, 2);
    EXPECT_EQ(model.windowCount(QStringLiteral("key1")), 2);

    // Another set of desktops, or a source that cannot tell, reads the list again.
    model.refresh(threeDesktops().mid(0, 0), false, 1.0, screen);
    EXPECT_EQ(windows.reads, 3);
    model.refresh(threeDesktops(), false, 1.0, screen);
    EXPECT_EQ(windows.reads, 4);
    pictures.changes.reset();
    model.refresh(threeDesktops(), false, 1.0, screen);
    EXPECT_EQ(windows.reads, 5);

    // A list that could not be read is never taken as current.
    pictures.changes = 7;
    windows.unreadable = true;
    model.refresh(threeDesktops(), false, 1.0, screen);
    windows.unreadable = false;
    model.refresh(threeDesktops(), false, 1.0, screen);
    // The failed attempt counts as the sixth read. The source still reports 7 at the next refresh,
    // but with no good list to keep, the model reads a seventh time.
    EXPECT_EQ(windows.reads, 7);
    EXPECT_EQ(model.windowCount(QStringLiteral("key1")), 2);
}

TEST_F(DesktopWindowsModelTest, OnlyTheDesktopsWhoseWindowsOrPicturesChangedAreComposedAgain)
{
    windows.add(10, 5, 1);
    windows.add(20, 6, 2);
    windows.add(30, 7, 3);
    for (const quint32 id : {10u, 20u, 30u})
        pictures.pictures.store(id, FakeWindowPictureGrabber::picture(QSize(960, 540), 0xFF000000u + id));
    pictures.changes = 0;
    model.refresh(threeDesktops(), true, 1.0, screen);
    model.waitForIdle();
    model.waitForIdle();
    const auto before = model.previews();
    ASSERT_FALSE(before.value(QStringLiteral("key1")).thumbnail.isNull());

    // Window 20 is pictured anew, window 30 moved.
    pictures.pictures.store(20, FakeWindowPictureGrabber::picture(QSize(960, 540), 0xFF22AA44));
    // Only the bounds change; the cached picture of window 30 stays as it was. The move to the
    // bottom-right quarter has to be enough to compose desktop 3 again.
    windows.list[2].bounds.moveTo(960, 540);
    pictures.changed();
    model.refresh(threeDesktops(), true, 1.0, screen);
    model.waitForIdle();
    model.waitForIdle();
    const auto after = model.previews();
    EXPECT_EQ(after.value(QStringLiteral("key1")), before.value(QStringLiteral("key1")));
    // cacheKey is the same for copies of one QImage and differs for a newly made one, so it tells
    // a kept thumbnail from one composed again.
    for (const QString &key : {QStringLiteral("key2"), QStringLiteral("key3")}) {
        EXPECT_NE(after.value(key).thumbnail.cacheKey(), before.value(key).thumbnail.cacheKey()) << key.toStdString();
    }
    EXPECT_EQ(after.value(QStringLiteral("key2")).thumbnail.pixel(40, 30) & 0xFFFFFF, 0x22AA44u);
    EXPECT_EQ(qAlpha(after.value(QStringLiteral("key3")).thumbnail.pixel(40, 30)), 0);

    // Another scale composes every picture again.
    model.refresh(threeDesktops(), true, 2.0, screen);
    model.waitForIdle();
    model.waitForIdle();
    EXPECT_EQ(model.preview(QStringLiteral("key1"))->thumbnail.devicePixelRatio(), 2.0);
}

TEST_F(DesktopWindowsModelTest, AnIconReadSinceTheLastRefreshShowsThoughTheWindowsAreKept)
{
    QImage red(64, 64, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const QString iconPath = folder.filePath(QStringLiteral("paint.png"));
    ASSERT_TRUE(red.save(iconPath));
    QFile entry(folder.filePath(QStringLiteral("paint.desktop")));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write(("[Desktop Entry]\nType=Application\nName=Paint\nExec=paint\nIcon=" + iconPath + "\n").toUtf8());
    // Must be closed here: entry lives to the end of the test, and its buffered text has to be on
    // disk before the lookup reads it.
    entry.close();
    windows.add(10, 5, 1);
    pictures.applications.insert(10, WindowApplication{QStringLiteral("paint"), QStringLiteral("Paint"), {}});
    pictures.changes = 0;
    model.refresh(threeDesktops(), false, 1.0, screen);
    ASSERT_EQ(model.preview(QStringLiteral("key1"))->apps.size(), 1);
    EXPECT_TRUE(model.preview(QStringLiteral("key1"))->apps[0].icon.isNull()); // the letter, until it is read

    // Icons are read apart from refresh: the first one publishes the badge without its icon, and
    // the next picks it up once reading has finished.
    applications.waitForIcons();
    model.refresh(threeDesktops(), false, 1.0, screen);
    EXPECT_EQ(windows.reads, 1);
    const AppBadge app = model.preview(QStringLiteral("key1"))->apps.value(0);
    EXPECT_EQ(app.name, QStringLiteral("Paint"));
    ASSERT_FALSE(app.icon.isNull());
    EXPECT_EQ(app.icon.pixelColor(10, 10), QColor(Qt::red));
}

TEST_F(DesktopWindowsModelTest, ABoardPreparedAheadGetsItsThumbnailsAndTheRestWhenShown)
{
    windows.add(10, 5, 1);
    windows.add(20, 6, 2);
    pictures.pictures.store(20, FakeWindowPictureGrabber::picture(QSize(960, 540), 0xFF22AA44));
    pictures.changes = 0;
    // The last argument says that the Board is not on screen yet. Cached pictures are composed,
    // but no capture is made until refresh is called without it.
    model.refresh(threeDesktops(), true, 1.0, screen, false);
    model.waitForIdle();
    const auto ahead = model.preview(QStringLiteral("key2"));
    ASSERT_FALSE(ahead->thumbnail.isNull());
    EXPECT_EQ(pictures.captures, 0); // nothing on screen is pictured for a Board nobody sees

    model.refresh(threeDesktops(), true, 1.0, screen);
    model.waitForIdle();
    model.waitForIdle();
    const auto shown = model.preview(QStringLiteral("key2"));
    EXPECT_EQ(shown->thumbnail.cacheKey(), ahead->thumbnail.cacheKey()); // kept, not composed again
    EXPECT_EQ(pictures.captures, 1);
}
