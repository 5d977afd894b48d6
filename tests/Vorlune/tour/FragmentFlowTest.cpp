/*
 * Checks how a tour instruction becomes a wrapping row of widgets. Its fragments are first cut
 * into items, one for each word and one for each key; the widget then shows keys as KeyCap
 * children and words as labels, and its height depends on its width.
 */
#include "Vorlune/tour/FragmentFlow.h"

#include "Vorlune/tour/KeyCap.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace vorlune::app::test {
namespace {

using Item = FragmentFlow::Item;

TEST(FragmentFlowTest, TextSplitsIntoWordsAtSpacesAndKeysStayWhole)
{
    const QList<TourFragment> fragments{TourFragment::text("Press"), TourFragment::key("Ctrl"),
                                        TourFragment::key("Alt"), TourFragment::text("  to open  it. ")};
    // Leading, doubled and trailing spaces produce no empty words.
    EXPECT_EQ(FragmentFlow::items(fragments),
              (QList<Item>{{Item::Kind::word, "Press"}, {Item::Kind::key, "Ctrl"}, {Item::Kind::key, "Alt"},
                           {Item::Kind::word, "to"}, {Item::Kind::word, "open"}, {Item::Kind::word, "it."}}));
    // Only the space separates words; a tab stays inside its word.
    EXPECT_EQ(FragmentFlow::items({TourFragment::text("a\tb")}), (QList<Item>{{Item::Kind::word, "a\tb"}}));
}

TEST(FragmentFlowTest, KeysBecomeKeyCapsAndWordsLabels)
{
    FragmentFlow flow({TourFragment::text("Tap"), TourFragment::key("Alt"), TourFragment::text("twice.")});
    const auto caps = flow.findChildren<KeyCap *>();
    ASSERT_EQ(caps.size(), 1);
    EXPECT_EQ(caps.first()->label(), "Alt");
    // The labels are the two words alone, so a key cap must not add a QLabel of its own.
    EXPECT_EQ(flow.findChildren<QLabel *>().size(), 2);
    EXPECT_TRUE(flow.hasHeightForWidth());
    EXPECT_GT(flow.heightForWidth(20), flow.heightForWidth(380)) << "a narrow flow wraps onto more lines";
}

} // namespace
} // namespace vorlune::app::test
