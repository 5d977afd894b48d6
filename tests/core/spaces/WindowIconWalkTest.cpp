/*
 * Checks how one icon is picked from a window's list, in which each size is a width, a height and
 * then width × height pixels. WindowIconWalk holds no pixels itself: it gives the offset of the
 * next header, is told the two values found there, and steps on from them. The helper plays the
 * reader's part and records the offsets asked for, which shows what was read and what was skipped.
 */
#include "core/spaces/WindowIconWalk.h"

#include <QList>
#include <gtest/gtest.h>

using namespace vorlune;

namespace {

struct IconSize {
    quint32 width;
    quint32 height;
};

// Walks a list of these sizes, stored as a window stores them, as the reader walks it:
// header after header; `totalValues` is what the list holds (absent: exactly the sizes).
struct IconWalked {
    std::optional<WindowIconWalk::Icon> chosen;
    QList<quint32> headersRead;
};

IconWalked walkIcons(const QList<IconSize> &sizes, std::optional<quint64> totalValues = std::nullopt)
{
    // Offsets count 32-bit values, not bytes. The area is worked out in 64 bits because two sides
    // of 0xFFFFFFFF would overflow 32.
    quint64 total = 0;
    QList<quint64> offsets;
    for (const IconSize &size : sizes) {
        offsets.append(total);
        total += 2 + quint64(size.width) * size.height;
    }
    // The walk takes a 32-bit length, so a larger total is capped instead of wrapping round to a
    // small one.
    WindowIconWalk walk(quint32(std::min<quint64>(totalValues.value_or(total), 0xFFFFFFFFu)));
    IconWalked walked;
    while (const auto at = walk.nextHeader()) {
        walked.headersRead.append(*at);
        const qsizetype index = offsets.indexOf(*at);
        // An offset where no header was stored has no size to answer with. It stays in
        // headersRead, so a test can see it.
        if (index < 0)
            break;
        walk.header(sizes[index].width, sizes[index].height);
    }
    walked.chosen = walk.chosen();
    return walked;
}

} // namespace

TEST(WindowIconWalkTest, ChoosesTheSizeNearestSixtyFourLargerOnesPreferred)
{
    struct Case {
        const char *name;
        QList<IconSize> sizes;
        std::optional<IconSize> chosen;
    };
    // Being larger counts for more than being near: with 48 and 128 on offer, 128 wins although 48
    // is closer to 64. Only when every size is smaller does the largest win. A side over 1024 is
    // passed over without ending the walk, whereas an empty size does end it.
    const Case cases[] = {
        {"the usual sizes", {{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128}}, IconSize{64, 64}},
        {"no size of 64: the next larger", {{16, 16}, {48, 48}, {128, 128}, {256, 256}}, IconSize{128, 128}},
        {"all smaller: the largest", {{16, 16}, {32, 32}, {24, 24}}, IconSize{32, 32}},
        {"one large size only", {{512, 512}}, IconSize{512, 512}},
        {"a side of 1024 is the most read", {{1024, 1024}}, IconSize{1024, 1024}},
        {"a larger one is never read", {{1025, 16}}, std::nullopt},
        {"a huge size before a usual one is stepped over", {{4096, 4096}, {64, 64}}, IconSize{64, 64}},
        {"an empty size ends the list", {{32, 32}, {0, 0}, {64, 64}}, IconSize{32, 32}},
        {"no sizes", {}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const IconWalked walked = walkIcons(c.sizes);
        ASSERT_EQ(walked.chosen.has_value(), c.chosen.has_value());
        if (c.chosen) {
            EXPECT_EQ(quint32(walked.chosen->width), c.chosen->width);
            EXPECT_EQ(quint32(walked.chosen->height), c.chosen->height);
        }
    }
}

TEST(WindowIconWalkTest, ThePixelsChosenAreThoseAfterTheirHeader)
{
    const IconWalked walked = walkIcons({{16, 16}, {4096, 4096}, {64, 64}});
    ASSERT_TRUE(walked.chosen);
    // 2 + 256 + 2 + 16,777,216 + 2 = 16,777,478: the offset points past the chosen header, at its
    // first pixel.
    EXPECT_EQ(walked.chosen->offset, quint32(2 + 16 * 16 + 2 + 4096 * 4096 + 2));
    // Each header once, and nothing of the huge size's pixels.
    EXPECT_EQ(walked.headersRead, (QList<quint32>{0, 2 + 16 * 16, 2 + 16 * 16 + 2 + 4096 * 4096}));
}

TEST(WindowIconWalkTest, AHeaderClaimingMoreThanTheListHoldsEndsTheWalk)
{
    struct Case {
        const char *name;
        QList<IconSize> sizes;
        quint64 totalValues;
        std::optional<IconSize> chosen;
    };
    // A 64 × 64 icon needs 4,098 values, and the first list holds 4,097. In the third, the claimed
    // area taken in 32 bits would wrap to 1 and seem to fit into 102 values. An icon already
    // accepted survives a bad header after it.
    const Case cases[] = {
        {"the only size claims more", {{64, 64}}, 2 + 64 * 64 - 1, std::nullopt},
        {"the second claims more: the first stays", {{32, 32}, {64, 64}}, 2 + 32 * 32 + 2 + 10, IconSize{32, 32}},
        {"a claim past every count", {{0xFFFFFFFF, 0xFFFFFFFF}}, 2 + 100, std::nullopt},
        {"a header cut in half", {{32, 32}}, 2 + 32 * 32 + 1, IconSize{32, 32}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const IconWalked walked = walkIcons(c.sizes, c.totalValues);
        ASSERT_EQ(walked.chosen.has_value(), c.chosen.has_value());
        if (c.chosen) {
            EXPECT_EQ(quint32(walked.chosen->width), c.chosen->width);
        }
    }
}

TEST(WindowIconWalkTest, OnlySoManySizesAreWalked)
{
    // The 64 × 64 icon would win if it were reached, but it comes just after the last header the
    // walk will read.
    QList<IconSize> sizes(WindowIconWalk::mostSizes, IconSize{8, 8});
    sizes.append({64, 64});
    const IconWalked walked = walkIcons(sizes);
    EXPECT_EQ(walked.headersRead.size(), WindowIconWalk::mostSizes);
    ASSERT_TRUE(walked.chosen);
    EXPECT_EQ(walked.chosen->width, 8);
}
