/*
 * Checks the cache that holds scaled-down pictures of windows within a budget of bytes. A window's
 * contents are first reduced to a bounded size, then stored under the window's id; storing makes
 * room by dropping the pictures refreshed longest ago. Memory that others hold for things made
 * from these pictures is reported to the cache and counts against the same budget. The last test
 * ties the cache to memory::trim, through the counter that records how often memory was given
 * back.
 */
#include "core/spaces/WindowPictureCache.h"
#include "core/common/MemoryRelease.h"
#include "platform/fake/FakeWindowPictureGrabber.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace vorlune;
using fake::FakeWindowPictureGrabber;

TEST(WindowPictureCacheTest, PicturesAreStoredScaledDownWithTheirAspect)
{
    // Pictures fit into 384 × 240 and are never enlarged. 1920 × 1080 is scaled by 0.2, limited by
    // its width; 800 × 600 by 0.4, limited by its height. 4000 × 100 gives a height of 9.6,
    // rounded to 10, and a side that would round to 0 becomes 1. An empty window has no stored
    // size.
    const struct {
        QSize window;
        QSize stored;
    } cases[] = {
        {{1920, 1080}, {384, 216}}, {{800, 600}, {320, 240}}, {{300, 200}, {300, 200}},
        {{4000, 100}, {384, 10}},   {{1, 5000}, {1, 240}},    {{0, 100}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.width() << "x" << c.window.height());
        EXPECT_EQ(WindowPictureCache::storedSize(c.window), c.stored);
    }
}

TEST(WindowPictureCacheTest, ContentsAreScaledDownToTheMeanOfThePixelsEachStoredPixelCovers)
{
    // 768 × 480: the left half one colour, the right half stripes of two; rows
    // padded to a stride wider than the window.
    const QSize size(768, 480);
    const qsizetype stride = 800 * 4;
    // Each row ends in 32 pixels of padding filled with 0x77. Code that took the stride for the
    // width would mix them into the picture and fail the colour checks.
    QByteArray pixels(stride * size.height(), '\x77');
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const quint32 pixel = x < 384 ? 0x80402010u : (x % 2 ? 0xFF0000FFu : 0xFF00FF00u);
            std::memcpy(pixels.data() + y * stride + x * 4, &pixel, 4);
        }
    }
    // Reads a stored picture, whose rows are packed at width × 4 bytes with no padding, unlike the
    // source's.
    const auto at = [](const WindowPicture &picture, int x, int y) {
        quint32 pixel = 0;
        std::memcpy(&pixel, picture.pixels.constData() + (qsizetype(y) * picture.size.width() + x) * 4, 4);
        return pixel;
    };
    const auto *data = reinterpret_cast<const uchar *>(pixels.constData());
    const WindowPicture picture = WindowPictureCache::scaledDown(data, size, stride, false);
    ASSERT_TRUE(picture.isValid());
    // Both sides are halved, so a stored pixel covers 2 × 2 source pixels and the colour border at
    // 384 moves to 192.
    EXPECT_EQ(picture.size, QSize(384, 240));
    EXPECT_EQ(at(picture, 0, 0), 0x80402010u);
    EXPECT_EQ(at(picture, 191, 239), 0x80402010u);
    // Green and blue are each 255 in one stripe and 0 in the other: 127.5, rounded up to 0x80.
    // Alpha is 0xFF in both and stays so.
    EXPECT_EQ(at(picture, 192, 0), 0xFF008080u); // two stripes met: their mean, rounded
    EXPECT_EQ(at(picture, 383, 239), 0xFF008080u);

    // The last argument makes the result opaque: alpha goes from 0x80 to 0xFF, and the colour
    // values are left as they were.
    EXPECT_EQ(at(WindowPictureCache::scaledDown(data, size, stride, true), 0, 0), 0xFF402010u);
    // Smaller than the largest picture: kept as it is.
    const WindowPicture small = WindowPictureCache::scaledDown(data, QSize(3, 2), stride, false);
    EXPECT_EQ(small.size, QSize(3, 2));
    EXPECT_EQ(at(small, 2, 1), 0x80402010u);
    EXPECT_FALSE(WindowPictureCache::scaledDown(data, QSize(0, 2), stride, false).isValid());
}

TEST(WindowPictureCacheTest, SixteenDesktopsOfTenMaximisedWindowsFitTheDefaultBudget)
{
    WindowPictureCache cache;
    for (quint32 window = 1; window <= 160; ++window)
        cache.store(window, FakeWindowPictureGrabber::picture(QSize(1920, 1080), window));
    EXPECT_EQ(cache.count(), 160);
    // 384 × 216 × 4 is 331,776 bytes a picture, so the budget is charged for the scaled size and
    // not for the window's.
    EXPECT_EQ(cache.byteCount(), 160 * 384 * 216 * 4); // 53,084,160 bytes
    EXPECT_LE(cache.byteCount(), WindowPictureCache::defaultBudget);
}

TEST(WindowPictureCacheTest, ThePicturesRefreshedLongestAgoGoWhenTheBudgetIsFull)
{
    const qsizetype one = FakeWindowPictureGrabber::picture(QSize(100, 50), 0).byteCount();
    // Room for exactly three pictures of this size, so the fourth window must push one out.
    WindowPictureCache cache(3 * one);
    cache.store(1, FakeWindowPictureGrabber::picture(QSize(100, 50), 0x11));
    cache.store(2, FakeWindowPictureGrabber::picture(QSize(100, 50), 0x22));
    cache.store(3, FakeWindowPictureGrabber::picture(QSize(100, 50), 0x33));
    cache.store(1, FakeWindowPictureGrabber::picture(QSize(100, 50), 0x44)); // refreshed: now the newest
    cache.store(4, FakeWindowPictureGrabber::picture(QSize(100, 50), 0x55));
    // After window 1 was stored again the order of age is 2, 3, 1, so window 2 goes, although
    // window 1 came first.
    EXPECT_FALSE(cache.picture(2));
    ASSERT_TRUE(cache.picture(1));
    EXPECT_EQ(FakeWindowPictureGrabber::colourOf(*cache.picture(1)), 0x44u);
    EXPECT_TRUE(cache.picture(3));
    EXPECT_TRUE(cache.picture(4));
    EXPECT_EQ(cache.byteCount(), 3 * one);
}

TEST(WindowPictureCacheTest, EveryPictureStoredTakesANewSerial)
{
    WindowPictureCache cache;
    EXPECT_FALSE(cache.stored(1));
    cache.store(1, FakeWindowPictureGrabber::picture(QSize(100, 50), 0x11));
    cache.store(2, FakeWindowPictureGrabber::picture(QSize(100, 50), 0x22));
    const auto first = cache.stored(1);
    const auto second = cache.stored(2);
    ASSERT_TRUE(first && second);
    // Serials run across the whole cache, not per window, so a picture stored later has the higher
    // one whichever window it shows.
    EXPECT_LT(first->serial, second->serial);
    EXPECT_EQ(first->picture, *cache.picture(1));
    // The same window pictured again, even with the same contents, is a new picture.
    cache.store(1, FakeWindowPictureGrabber::picture(QSize(100, 50), 0x11));
    EXPECT_GT(cache.stored(1)->serial, second->serial);
    cache.evict(1);
    EXPECT_FALSE(cache.stored(1));
}

TEST(WindowPictureCacheTest, WhatIsMadeOfThePicturesElsewhereSharesTheBudget)
{
    const qsizetype one = FakeWindowPictureGrabber::picture(QSize(100, 50), 0).byteCount();
    // Four pictures fill this budget to the last byte, so any memory held elsewhere costs at least
    // one of them.
    WindowPictureCache cache(4 * one);
    for (quint32 window = 1; window <= 4; ++window)
        cache.store(window, FakeWindowPictureGrabber::picture(QSize(100, 50), window));
    ASSERT_EQ(cache.count(), 4);

    // Two holders take one picture's room and a bit: the two oldest pictures go.
    const int board = 0, other = 0;
    // A holder is known by its address, which is why two separate variables serve as holders;
    // their values play no part. The first report costs picture 1. The single byte of the second
    // leaves room for less than three pictures, so picture 2 goes as well.
    cache.setHeldElsewhere(&board, one);
    cache.setHeldElsewhere(&other, 1);
    EXPECT_EQ(cache.heldElsewhere(), one + 1);
    EXPECT_FALSE(cache.picture(1));
    EXPECT_FALSE(cache.picture(2));
    EXPECT_EQ(cache.count(), 2);
    // A holder's new figure replaces its old one; a new picture makes its room too.
    cache.setHeldElsewhere(&board, 1);
    EXPECT_EQ(cache.heldElsewhere(), 2);
    // With 2 bytes held, three whole pictures fit: 3, 4 and 5. The next one stored makes four, and
    // 3 is then the oldest.
    cache.store(5, FakeWindowPictureGrabber::picture(QSize(100, 50), 5));
    EXPECT_EQ(cache.count(), 3);
    EXPECT_LE(cache.byteCount() + cache.heldElsewhere(), cache.budget());
    cache.store(6, FakeWindowPictureGrabber::picture(QSize(100, 50), 6));
    EXPECT_FALSE(cache.picture(3));
    EXPECT_LE(cache.byteCount() + cache.heldElsewhere(), cache.budget());
    // Holders that let go leave the whole budget to the pictures.
    cache.setHeldElsewhere(&board, 0);
    cache.setHeldElsewhere(&other, 0);
    EXPECT_EQ(cache.heldElsewhere(), 0);
    // With nothing held elsewhere the fourth place is free again, and 4, 5, 6 and 7 are all kept.
    cache.store(7, FakeWindowPictureGrabber::picture(QSize(100, 50), 7));
    EXPECT_EQ(cache.count(), 4);
}

TEST(WindowPictureCacheTest, APictureLargerThanTheBudgetOrMalformedIsNotKept)
{
    WindowPictureCache cache(1000);
    cache.store(7, WindowPicture{QSize(10, 10), QByteArray(400, 'x')});
    ASSERT_TRUE(cache.picture(7));
    cache.store(7, WindowPicture{QSize(20, 20), QByteArray(1600, 'x')});
    EXPECT_FALSE(cache.picture(7)); // the old picture went too: it was out of date
    // A 10 × 10 picture needs 400 bytes of pixels. With only 12 it is refused, since reading it by
    // its size would run past the end.
    cache.store(8, WindowPicture{QSize(10, 10), QByteArray(12, 'x')});
    EXPECT_FALSE(cache.picture(8));
    EXPECT_EQ(cache.byteCount(), 0);
}

TEST(WindowPictureCacheTest, KeepOnlyEvictsEveryOtherWindow)
{
    WindowPictureCache cache;
    for (quint32 window : {1u, 2u, 3u})
        cache.store(window, FakeWindowPictureGrabber::picture(QSize(10, 10), window));
    cache.keepOnly({2});
    EXPECT_EQ(cache.count(), 1);
    EXPECT_TRUE(cache.picture(2));
    // The byte count has to fall along with the evicted pictures, or the budget would seem full
    // with little in it.
    EXPECT_EQ(cache.byteCount(), 10 * 10 * 4);
}

TEST(WindowPictureCacheTest, AfterAFloodOfWindowsIsGoneTheMemoryGoesBack)
{
    WindowPictureCache cache;
    const int before = memory::trimCount();
    // 1,500 windows came: their pictures fill the budget; then they go.
    for (quint32 window = 1; window <= 1500; ++window)
        cache.store(window, FakeWindowPictureGrabber::picture(QSize(1920, 1080), window));
    for (quint32 window = 1; window <= 1000; ++window)
        cache.evict(window);
    // Clears whatever the single evictions left, so that the cache is empty before the trim count
    // is checked.
    cache.keepOnly({});
    EXPECT_EQ(cache.count(), 0);
    EXPECT_GE(memory::trimCount(), before + 1);
    // A picture replaced by a newer one of the same window releases nothing for good.
    const int afterFlood = memory::trimCount();
    // 200 rounds release about 66 MB in total, but each release is matched by a new picture of the
    // same size. Counting them as freed would trim again and again during ordinary refreshing.
    for (int round = 0; round < 200; ++round)
        cache.store(1, FakeWindowPictureGrabber::picture(QSize(1920, 1080), quint32(round)));
    EXPECT_EQ(memory::trimCount(), afterFlood);
}
