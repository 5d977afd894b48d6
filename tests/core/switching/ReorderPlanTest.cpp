/*
 * Checks the planner that turns one list order into another by single-element moves. Orders are
 * written as strings with one letter per element, so a case reads as text. Plans are compared with
 * fixed move texts and also replayed through ReorderPlan::apply, which must end in the normalized
 * order. A random test compares the number of moves with a longest run computed independently
 * here.
 */
#include "core/switching/ReorderPlan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace vorlune;

namespace {

QList<QChar> letters(const char *text)
{
    QList<QChar> result;
    for (const char *c = text; *c; ++c)
        result.append(QChar(*c));
    return result;
}

QString movesText(const QList<ReorderMove> &moves)
{
    QStringList parts;
    for (const ReorderMove &move : moves)
        parts << move.toString();
    return parts.join(u", ");
}

// Replays the moves in sequence; the positions of a move refer to the list left by the moves
// before it. "1 -> 2, 0 -> 2" takes ABC to ACB and then to CBA.
QList<QChar> applyAll(const QList<ReorderMove> &moves, QList<QChar> order)
{
    for (const ReorderMove &move : moves)
        order = ReorderPlan::apply(move, order);
    return order;
}

// Quadratic reference for the planner's own search: best[i] is the length of the longest strictly
// increasing run ending at i. For 1, 2, 3, 0, 4 it becomes 1, 2, 3, 1, 4, so the result is 4; an
// empty list gives 0.
int longestIncreasingLength(const QList<int> &values)
{
    QList<int> best(values.size(), 1);
    int longest = 0;
    for (int i = 0; i < values.size(); ++i) {
        for (int j = 0; j < i; ++j) {
            if (values[j] < values[i])
                best[i] = std::max(best[i], best[j] + 1);
        }
        longest = std::max(longest, best[i]);
    }
    return longest;
}

} // namespace

TEST(ReorderPlanTest, PlansTheFewestMovesForEachCase)
{
    struct Case {
        const char *current;
        const char *desired;
        const char *normalized;
        const char *moves;
    };
    // Normalizing drops repeats and letters that current lacks, then appends what desired left
    // out: XCYC over ABC leaves C, followed by A and B.
    const Case cases[] = {
        {"ABC", "ABC", "ABC", ""},
        {"ABC", "AB", "ABC", ""},
        {"ABC", "BC", "BCA", "0 -> 2"},
        {"ABCD", "DABC", "DABC", "3 -> 0"},
        {"ABC", "CBA", "CBA", "1 -> 2, 0 -> 2"},
        {"ABC", "BAC", "BAC", "0 -> 1"},
        {"ABCDE", "DABCE", "DABCE", "3 -> 0"},
        {"ABC", "XCYC", "CAB", "2 -> 0"},
        {"", "AB", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.current) + " to " + c.desired);
        const QList<QChar> current = letters(c.current);
        const QList<QChar> desired = letters(c.desired);
        EXPECT_EQ(ReorderPlan::normalizedOrder(current, desired), letters(c.normalized));
        const QList<ReorderMove> moves = ReorderPlan::moves(current, desired);
        EXPECT_EQ(movesText(moves), QString::fromLatin1(c.moves));
        EXPECT_EQ(applyAll(moves, current), letters(c.normalized));
    }
}

TEST(ReorderPlanTest, LongestRunFollowsPatienceSortingChoice)
{
    EXPECT_EQ(ReorderPlan::longestIncreasingSubsequence({}), QList<int>{});
    EXPECT_EQ(ReorderPlan::longestIncreasingSubsequence({2, 1, 0}), QList<int>{2});
    // Positions come back, not values: the run 0, 1, 2 sits at 1, 2, 3.
    EXPECT_EQ(ReorderPlan::longestIncreasingSubsequence({3, 0, 1, 2}), (QList<int>{1, 2, 3}));
    // Equal values do not extend a strictly increasing run.
    EXPECT_EQ(ReorderPlan::longestIncreasingSubsequence({1, 1, 1}).size(), 1);
    EXPECT_EQ(ReorderPlan::longestIncreasingSubsequence({0, 4, 1, 5, 2, 3}), (QList<int>{0, 2, 4, 5}));
}

TEST(ReorderPlanTest, ApplyLeavesListAloneForPositionsOutsideIt)
{
    const QList<QChar> order = letters("ABC");
    EXPECT_EQ(ReorderPlan::apply(ReorderMove{0, 2}, order), letters("BCA"));
    EXPECT_EQ(ReorderPlan::apply(ReorderMove{2, 0}, order), letters("CAB"));
    // `to` is an index in the finished list, so with three elements 3 is already outside, even as
    // an append position.
    EXPECT_EQ(ReorderPlan::apply(ReorderMove{3, 0}, order), order);
    EXPECT_EQ(ReorderPlan::apply(ReorderMove{0, 3}, order), order);
    EXPECT_EQ(ReorderPlan::apply(ReorderMove{-1, 0}, order), order);
    EXPECT_EQ(ReorderPlan::apply(ReorderMove{0, -1}, order), order);
}

TEST(ReorderPlanTest, RandomPermutationsReachTargetWithLengthMinusLongestRunMoves)
{
    std::mt19937 random(20261212);
    for (int round = 0; round < 2000; ++round) {
        const int n = int(random() % 12);
        QList<int> current(n);
        std::iota(current.begin(), current.end(), 100);
        QList<int> desired = current;
        std::shuffle(desired.begin(), desired.end(), random);
        SCOPED_TRACE(round);

        const QList<ReorderMove> moves = ReorderPlan::moves(current, desired);
        QList<int> order = current;
        for (const ReorderMove &move : moves) {
            // apply returns the list unchanged for a bad position, so the range is asserted here
            // instead of being inferred from the result.
            ASSERT_GE(move.from, 0);
            ASSERT_LT(move.from, n);
            ASSERT_GE(move.to, 0);
            ASSERT_LT(move.to, n);
            order = ReorderPlan::apply(move, order);
        }
        EXPECT_EQ(order, desired);

        // A rank is an element's position in desired. Elements on an increasing run already have
        // the right relative order and can stay; the others need one move each, hence n minus the
        // run length.
        QList<int> ranks;
        for (int element : current)
            ranks.append(int(desired.indexOf(element)));
        EXPECT_EQ(moves.size(), n - longestIncreasingLength(ranks));
    }
}

TEST(ReorderPlanTest, PartialDesiredListKeepsOmittedElementsInCurrentOrder)
{
    const QList<QChar> current = letters("ABCDE");
    const QList<QChar> desired = letters("DBDZ");
    EXPECT_EQ(ReorderPlan::normalizedOrder(current, desired), letters("DBACE"));
    EXPECT_EQ(applyAll(ReorderPlan::moves(current, desired), current), letters("DBACE"));
}

TEST(ReorderPlanTest, MoveTextShowsBothPositions)
{
    EXPECT_EQ(ReorderMove({3, 0}).toString(), QStringLiteral("3 -> 0"));
}
