/*
 * Tests how typed filter text and spoken transcripts are matched to desktops. phraseScore rates
 * one query against one phrase, rank turns such scores into a list for the filter, and match turns
 * them into a single decision for voice: accept, ask, obey a command, give up or keep listening.
 * Many tests set a MatcherTuning value to a score they have just measured and then to the next
 * double above it, which shows on which side of the limit equality falls. Those values are shared
 * by the whole process, so each test must put back what it changes.
 */
#include "core/catalog/FuzzyMatcher.h"

#include "core/catalog/Desktop.h"
#include "core/catalog/MatcherTuning.h"
#include "core/catalog/NameRules.h"
#include "core/catalog/Similarity.h"

#include "TextPrinting.h"

#include <gtest/gtest.h>

using namespace vorlune;

namespace vorlune {

// GoogleTest finds PrintTo by argument-dependent lookup, so both overloads have to sit in the
// namespace of the types they print, not in the unnamed one below.
void PrintTo(const Candidate &candidate, std::ostream *out)
{
    *out << candidate.desktopKey.toStdString();
}

void PrintTo(const MatchOutcome &outcome, std::ostream *out)
{
    // Indexed by the numeric value of the outcome's kind, so the texts must stay in the order of
    // that enum.
    static const char *const kinds[] = {"accepted", "ambiguous", "none", "command", "keepListening"};
    *out << kinds[int(outcome.kind())] << '(';
    for (const Candidate &candidate : outcome.candidates())
        *out << candidate.desktopKey.toStdString() << ' ';
    *out << outcome.score() << ')';
}

} // namespace vorlune

namespace {

const DisplayId left{QStringLiteral("AAAA-LEFT")};
const DisplayId right{QStringLiteral("BBBB-RIGHT")};

Candidate candidate(const QString &key, const DisplayId &display, int index, std::optional<int> number,
                    QStringList phrases)
{
    return Candidate{key, display, index, number, std::move(phrases)};
}

MatchContext voice(bool partial = false, std::optional<DisplayId> cursor = std::nullopt,
                   std::optional<DisplayId> focus = std::nullopt)
{
    // Partial means the speaker may not have finished. It makes match wait in cases where a final
    // transcript has to be settled.
    return MatchContext{std::move(cursor), std::move(focus), partial, MatchContext::Mode::voice};
}

MatchContext filter(std::optional<DisplayId> cursor = std::nullopt, std::optional<DisplayId> focus = std::nullopt)
{
    return MatchContext{std::move(cursor), std::move(focus), false, MatchContext::Mode::filter};
}

QStringList keysOf(const QList<ScoredCandidate> &list)
{
    QStringList keys;
    for (const ScoredCandidate &entry : list)
        keys.append(entry.candidate.desktopKey);
    return keys;
}

QStringList keysOf(const QList<Candidate> &list)
{
    QStringList keys;
    for (const Candidate &entry : list)
        keys.append(entry.desktopKey);
    return keys;
}

// Restores the process-wide tuning a test changed.
class TuningGuard {
public:
    // Puts back the accept threshold and the ambiguity margin only. A test that changes any other
    // tuning value has to save and restore it by hand.
    ~TuningGuard() { MatcherTuning::acceptThreshold = m_accept; MatcherTuning::ambiguityMargin = m_margin; }

private:
    // The old values are read when the guard is constructed, so it must be declared before the
    // first change.
    double m_accept = MatcherTuning::acceptThreshold;
    double m_margin = MatcherTuning::ambiguityMargin;
};

// The many-scripts desktop set used across the tests.
QList<Candidate> worldDesktops()
{
    // Numbers start again at 1 on the second display, so a number alone does not identify a
    // desktop in this set. The Japanese entry has a half-width alias, which lets queries in
    // full-width katakana test the width folding.
    return {
        candidate("mail", left, 0, 1, {"Mail", "Inbox"}),
        candidate("cafe", left, 1, 2, {QStringLiteral("Café Crème")}),
        candidate("greek", left, 2, 3, {QStringLiteral("Γραφείο")}),
        candidate("russian", right, 0, 1, {QStringLiteral("Почта")}),
        candidate("japanese", right, 1, 2, {QStringLiteral("仕事"), QStringLiteral("ｼｺﾞﾄ")}),
        candidate("rocket", right, 2, 3, {QStringLiteral("🚀 Launch")}),
    };
}

} // namespace

// The score is the best measure plus a prefix bonus, capped at 1. For "m" in "mail", Jaro-Winkler
// gives 0.775; the filter adds 0.15 and reaches 0.925, while voice adds nothing below three
// letters. "wor" in "work" has 0.941667 and gains 0.05 in voice. "work mail" against "mail" shares
// one word of two, hence 0.95 * 0.5 = 0.475.
TEST(FuzzyMatcherTest, PhraseScoresFollowTheMeasuresAndPrefixBonus)
{
    const struct {
        QString query;
        QString phrase;
        bool isFilter;
        double expected;
    } cases[] = {
        {"m", "mail", true, 0.925},
        {"ma", "mail", true, 1.0},
        {"m", "mail", false, 0.775},
        {"wor", "work", false, 0.991667},
        {"chat", "chats", false, 1.0},
        {"mail", "mail", false, 1.0},
        {"", "mail", true, 0.0},
        {"mail", "", true, 0.0},
        {"work mail", "mail", false, 0.475},
        {"mail", "work mail", true, 0.625},
        {QStringLiteral("cafe"), QStringLiteral("cafe creme"), false, 0.93},
        {QStringLiteral("γραφειο"), QStringLiteral("γραφειο"), false, 1.0},
        {QStringLiteral("シコ"), QStringLiteral("シコト"), true, 1.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.query + QStringLiteral(" / ") + c.phrase).toStdString());
        EXPECT_NEAR(FuzzyMatcher::phraseScore(c.query, c.phrase, c.isFilter), c.expected, 0.000001);
    }
}

TEST(FuzzyMatcherTest, RankWithNoTextListsEveryDesktopInContextOrder)
{
    const DisplayId third{QStringLiteral("CCCC")};
    const QList<Candidate> candidates{
        candidate("c1", third, 0, 1, {"One"}),      candidate("r1", right, 0, 1, {"Two"}),
        candidate("l1", left, 0, 1, {"Three"}),     candidate("c2", third, 1, 2, {"Four"}),
        candidate("l2", left, 1, 2, {"Five"}),      candidate("r2", right, 1, 2, {"Six"}),
    };
    // Punctuation and an emoji leave no text to search for, so they act like an empty query:
    // everything is listed with a score of 1.
    for (const QString &query : {QString(), QStringLiteral("  !?  "), QStringLiteral("🚀")}) {
        SCOPED_TRACE(query.toStdString());
        // The cursor's display comes first, then the focused one, then the rest, and within a
        // display the index decides. The cursor's id is given in lower case to show that case does
        // not matter here.
        const auto ranked = FuzzyMatcher::rank(query, candidates, filter(DisplayId{"bbbb-right"}, left));
        EXPECT_EQ(keysOf(ranked), (QStringList{"r1", "r2", "l1", "l2", "c1", "c2"}));
        for (const auto &entry : ranked)
            EXPECT_EQ(entry.score, 1.0);
    }
    EXPECT_TRUE(FuzzyMatcher::rank(u"mail", {}, filter()).isEmpty());
}

TEST(FuzzyMatcherTest, RankKeepsScoresFromTheFilterThreshold)
{
    const QList<Candidate> candidates{candidate("mail", left, 0, std::nullopt, {"Mail"}),
                                      candidate("zebra", left, 1, std::nullopt, {"Zebra"})};
    const auto ranked = FuzzyMatcher::rank(u"M", candidates, filter());
    ASSERT_EQ(keysOf(ranked), QStringList{"mail"});
    EXPECT_DOUBLE_EQ(ranked[0].score, 0.925);

    // The guard does not cover filterThreshold, which is why it is saved below and written back at
    // the end.
    TuningGuard guard;
    const double mailScore = FuzzyMatcher::phraseScore(u"m", u"mail", true);
    const double saved = MatcherTuning::filterThreshold;
    MatcherTuning::filterThreshold = mailScore;
    EXPECT_EQ(FuzzyMatcher::rank(u"m", candidates, filter()).size(), 1);
    // The smallest double above the score is enough to drop the desktop, so a score equal to the
    // threshold is still listed.
    MatcherTuning::filterThreshold = std::nextafter(mailScore, 2.0);
    EXPECT_TRUE(FuzzyMatcher::rank(u"m", candidates, filter()).isEmpty());
    MatcherTuning::filterThreshold = saved;
}

TEST(FuzzyMatcherTest, RankListsOnlyTheDesktopsThatFitPartOfAName)
{
    // "rea" begins "Reading" and earns the prefix bonus, while "Research" merely contains its
    // letters in order and comes second. "reserch" shows that a missing letter is tolerated, and
    // "inb" reaches the fourth desktop through its alias.
    const QList<Candidate> candidates{candidate("d1", left, 0, 1, {"Research"}),
                                      candidate("d2", left, 1, 2, {"Reading"}),
                                      candidate("d3", left, 2, 3, {"Desktop 3"}),
                                      candidate("d4", left, 3, 4, {"Mail", "Inbox"})};
    const struct {
        const char *query;
        QStringList keys;
    } cases[] = {
        {"rese", {"d1"}},
        {"reserch", {"d1"}},
        {"rea", {"d2", "d1"}},
        {"desk", {"d3"}},
        {"inb", {"d4"}},
        {"xyz", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(keysOf(FuzzyMatcher::rank(QString::fromUtf8(c.query), candidates, filter())), c.keys);
    }
}

TEST(FuzzyMatcherTest, RankPutsNumberedDesktopsFirstOnce)
{
    const QList<Candidate> candidates{
        candidate("l3", left, 2, 3, {"Three Rivers"}),
        candidate("mail", left, 0, 1, {"Mail 3"}),
        candidate("r3", right, 2, 3, {"Zzz"}),
    };
    // Desktops whose number is 3 score 1 whatever they are called, as "Zzz" shows, and each
    // appears once. Both qualify here, so the cursor's display puts "r3" in front. The ordinal
    // "third" is read as the same number.
    const auto ranked = FuzzyMatcher::rank(u"3", candidates, filter(right));
    // "Mail 3" has a 3 in its name, but fits the query "3" too loosely to be listed.
    EXPECT_EQ(keysOf(ranked), (QStringList{"r3", "l3"}));
    EXPECT_EQ(ranked[0].score, 1.0);
    EXPECT_EQ(ranked[1].score, 1.0);
    EXPECT_EQ(FuzzyMatcher::rank(u"third", candidates, filter(right)).first().candidate.desktopKey, "r3");
}

// Names and queries must be folded the same way before they are compared: accents, case,
// full-width and half-width forms all disappear, and the emoji in front of "Launch" does not get
// in the way. A single character is enough for the Japanese name.
TEST(FuzzyMatcherTest, RankFindsNamesInEveryScript)
{
    const struct {
        QString query;
        QString expectedFirst;
    } cases[] = {
        {QStringLiteral("cafe"), "cafe"},
        {QStringLiteral("CAFÉ"), "cafe"},
        {QStringLiteral("ＣＡＦＥ"), "cafe"},
        {QStringLiteral("γραφ"), "greek"},
        {QStringLiteral("ΓΡΑΦΕΙΟ"), "greek"},
        {QStringLiteral("поч"), "russian"},
        {QStringLiteral("仕"), "japanese"},
        {QStringLiteral("シゴト"), "japanese"},
        {QStringLiteral("ｼｺﾞ"), "japanese"},
        {QStringLiteral("launch"), "rocket"},
        {QStringLiteral("inb"), "mail"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        const auto ranked = FuzzyMatcher::rank(c.query, worldDesktops(), filter());
        ASSERT_FALSE(ranked.isEmpty());
        EXPECT_EQ(ranked.first().candidate.desktopKey, c.expectedFirst);
    }
}

TEST(FuzzyMatcherTest, MatchDecidesTranscripts)
{
    // Number 12 sits at index 3, so a lookup by index would not pass for one by number, and it
    // gives a partial "1" something to wait for.
    const QList<Candidate> numberedDesktops{
        candidate("d1", left, 0, 1, {"Mail"}),  candidate("d2", left, 1, 2, {"Code"}),
        candidate("d3", left, 2, 3, {"Music"}), candidate("d12", left, 3, 12, {"Notes"}),
    };
    // "wor" is the start of both four-letter names and scores 0.991667 on each, a perfect tie that
    // has to be asked about.
    const QList<Candidate> workWord{candidate("work", left, 0, 1, {"Work"}), candidate("word", left, 1, 2, {"Word"})};
    // "chat" equals the first name and scores 1. "Chats" reaches 1 as well, from 0.96 plus the
    // prefix bonus and the cap, yet the result is an acceptance and not a question.
    const QList<Candidate> chat{candidate("chat", left, 0, 1, {"Chat"}), candidate("chats", left, 1, 2, {"Chats"})};
    // Each row gives a transcript, whether it is partial, and the decision expected. Where a final
    // text ends in none, the partial one usually waits, since more words may follow. A name with
    // no candidates is the exception: no further words could help, so it ends at once. "next one"
    // is a command, but "go to next" asks for a name and finds Nextcloud.
    const struct {
        const char *name;
        QString transcript;
        QList<Candidate> candidates;
        bool partial;
        MatchOutcome expected;
    } cases[] = {
        {"command", "Next desktop", numberedDesktops, false, MatchOutcome::command(VoiceCommand::next)},
        {"command previous", "go left", numberedDesktops, true, MatchOutcome::command(VoiceCommand::previous)},
        {"command back", "jump back", numberedDesktops, false, MatchOutcome::command(VoiceCommand::back)},
        {"command next one", "next one", numberedDesktops, false, MatchOutcome::command(VoiceCommand::next)},
        {"number", "desktop three", numberedDesktops, false, MatchOutcome::accepted(numberedDesktops[2], 1.0)},
        {"desktop one final", "desktop one", numberedDesktops, false, MatchOutcome::accepted(numberedDesktops[0], 1.0)},
        {"too is two", "too", numberedDesktops, false, MatchOutcome::accepted(numberedDesktops[1], 1.0)},
        {"partial 1 waits for 12", "1", numberedDesktops, true, MatchOutcome::keepListening()},
        {"final 1", "1", numberedDesktops, false, MatchOutcome::accepted(numberedDesktops[0], 1.0)},
        {"unknown number", "switch to 7", numberedDesktops, false, MatchOutcome::none(0)},
        {"unknown number partial", "7", numberedDesktops, true, MatchOutcome::keepListening()},
        {"one letter", "x", numberedDesktops, false, MatchOutcome::none(0)},
        {"one letter partial", "x", numberedDesktops, true, MatchOutcome::keepListening()},
        {"fillers only", "please go to the", numberedDesktops, false, MatchOutcome::none(0)},
        {"no candidates", "mail", {}, true, MatchOutcome::none(0)},
        {"no candidates number", "5", {}, true, MatchOutcome::keepListening()},
        {"name", "switch to the mail desktop", numberedDesktops, false, MatchOutcome::accepted(numberedDesktops[0], 1.0)},
        {"name partial certain", "music", numberedDesktops, true, MatchOutcome::accepted(numberedDesktops[2], 1.0)},
        {"ambiguous", "wor", workWord, false, MatchOutcome::ambiguous(workWord)},
        {"ambiguous partial", "wor", workWord, true, MatchOutcome::keepListening()},
        {"certain never ambiguous", "chat", chat, false, MatchOutcome::accepted(chat[0], 1.0)},
        {"go to next is a name", "go to next", {candidate("n", left, 0, 1, {"Nextcloud"})}, false,
         MatchOutcome::accepted(candidate("n", left, 0, 1, {"Nextcloud"}),
                                FuzzyMatcher::phraseScore(u"next", u"nextcloud", false))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FuzzyMatcher::match(c.transcript, c.candidates, voice(c.partial)), c.expected);
    }
}

TEST(FuzzyMatcherTest, PartialNumbersWaitForLongerNumbers)
{
    // Every desktop has the same name, so nothing but the number can decide, and the key is the
    // number as text.
    const auto numbers = [](std::initializer_list<int> values) {
        QList<Candidate> list;
        for (const int value : values)
            list.append(candidate(QString::number(value), left, int(list.size()), value, {"Desk"}));
        return list;
    };
    // Speech can turn "twenty" into "twenty three", so 23 keeps 20 open although its digits do not
    // begin with 20. Without 23 the number is taken at once. In the same way 3 waits for 35, until
    // the transcript is final.
    EXPECT_EQ(FuzzyMatcher::match(u"20", numbers({2, 20, 23}), voice(true)), MatchOutcome::keepListening());
    EXPECT_EQ(FuzzyMatcher::match(u"20", numbers({2, 20}), voice(true)).candidate().desktopKey, "20");
    EXPECT_EQ(FuzzyMatcher::match(u"desktop three", numbers({3, 35}), voice(true)), MatchOutcome::keepListening());
    EXPECT_EQ(FuzzyMatcher::match(u"desktop three", numbers({3, 35}), voice(false)).candidate().desktopKey, "3");
}

// A transcript of a long digit string once multiplied its value by ten and overflowed.
TEST(FuzzyMatcherTest, LongDigitStringsNeverOverflow)
{
    // A desktop numbered with the largest int is the extreme case for any check on whether one
    // more digit could still lead to a desktop.
    const QList<Candidate> candidates{candidate("d1", left, 0, 1, {"Mail"}),
                                      candidate("big", left, 1, std::numeric_limits<int>::max(), {"Big"})};
    // These are the largest 64-bit integer, that value and the largest int each without the last
    // digit, and a number too big for 64 bits. They sit right where multiplying by ten leaves the
    // range.
    for (const QString &digits : {QStringLiteral("9223372036854775807"), QStringLiteral("922337203685477580"),
                                  QStringLiteral("214748364"), QStringLiteral("99999999999999999999999")}) {
        SCOPED_TRACE(digits.toStdString());
        const MatchOutcome partial = FuzzyMatcher::match(digits, candidates, voice(true));
        const MatchOutcome final = FuzzyMatcher::match(digits, candidates, voice(false));
        EXPECT_TRUE(partial.kind() == MatchOutcome::Kind::keepListening);
        EXPECT_NE(final.kind(), MatchOutcome::Kind::accepted);
    }
    // The full number fits an int and no desktop has a longer one, so even a partial transcript is
    // accepted.
    EXPECT_EQ(FuzzyMatcher::match(u"2147483647", candidates, voice(true)).candidate().desktopKey, "big");
}

TEST(FuzzyMatcherTest, SameNameOnTwoDisplaysIsNoAmbiguity)
{
    const QList<Candidate> candidates{candidate("mail-left", left, 0, 1, {"Mail"}),
                                      candidate("mail-right", right, 0, 1, {QStringLiteral("MAIL")})};
    // Both names are equal apart from case, so asking would offer the same word twice. The display
    // under the cursor decides, or failing that the focused one; with neither, the left desktop is
    // taken.
    EXPECT_EQ(FuzzyMatcher::match(u"mail", candidates, voice(false)).candidate().desktopKey, "mail-left");
    EXPECT_EQ(FuzzyMatcher::match(u"mail", candidates, voice(false, right)).candidate().desktopKey, "mail-right");
    EXPECT_EQ(FuzzyMatcher::match(u"mail", candidates, voice(false, std::nullopt, DisplayId{"bbbb-right"}))
                  .candidate().desktopKey,
              "mail-right");
}

TEST(FuzzyMatcherTest, ThresholdsAreInclusiveAtTheirBoundaries)
{
    TuningGuard guard;
    const QList<Candidate> candidates{candidate("a", left, 0, 1, {"Marble"}), candidate("b", left, 1, 2, {"Zzzz"})};
    // Two swapped letters keep the score high but below 1, at about 0.967, which leaves room for a
    // threshold just above it.
    const double best = FuzzyMatcher::phraseScore(u"marbel", u"marble", false);
    ASSERT_LT(best, 1.0);

    MatcherTuning::acceptThreshold = best;
    EXPECT_EQ(FuzzyMatcher::match(u"marbel", candidates, voice()).kind(), MatchOutcome::Kind::accepted);
    MatcherTuning::acceptThreshold = std::nextafter(best, 2.0);
    // The rejected result still carries the best score that was reached, not zero.
    EXPECT_EQ(FuzzyMatcher::match(u"marbel", candidates, voice()), MatchOutcome::none(best));
}

TEST(FuzzyMatcherTest, AmbiguityMarginIsExclusiveAndCertainScoreWins)
{
    TuningGuard guard;
    const QList<Candidate> workWord{candidate("work", left, 0, 1, {"Work"}), candidate("word", left, 1, 2, {"Word"}),
                                    candidate("worm", left, 2, 3, {"Wormhole"})};
    const auto ranked = FuzzyMatcher::scored(u"work", workWord, voice());
    ASSERT_EQ(ranked[0].score, 1.0);
    // The runner-up is "Word" at about 0.883. The check at the end that this gap is positive shows
    // that just one desktop has the perfect score here.
    const double gap = 1.0 - ranked[1].score;
    // The best of 1.0 is never ambiguous, whatever the gap.
    EXPECT_EQ(FuzzyMatcher::match(u"work", workWord, voice()).kind(), MatchOutcome::Kind::accepted);

    const auto scoredWor = FuzzyMatcher::scored(u"wor", workWord, voice());
    // "Work" and "Word" tie, so this gap is 0. A margin of 0 accepts, because the gap is not
    // smaller than the margin, while the smallest positive margin already makes the pair
    // ambiguous.
    const double worGap = scoredWor[0].score - scoredWor[1].score;
    MatcherTuning::ambiguityMargin = worGap;
    EXPECT_EQ(FuzzyMatcher::match(u"wor", workWord, voice()).kind(), MatchOutcome::Kind::accepted);
    MatcherTuning::ambiguityMargin = std::nextafter(worGap, 1.0);
    EXPECT_EQ(FuzzyMatcher::match(u"wor", workWord, voice()).kind(), MatchOutcome::Kind::ambiguous);
    EXPECT_GT(gap, 0.0);
}

// Ambiguity once offered the first three desktops that stayed, however far the
// third fell behind.
TEST(FuzzyMatcherTest, AmbiguityOffersOnlyDesktopsWithinTheMargin)
{
    const QList<Candidate> candidates{candidate("work", left, 0, 1, {"Work"}), candidate("word", left, 1, 2, {"Word"}),
                                      candidate("far", left, 2, 3, {"Wolf Pack Den"})};
    const auto scores = FuzzyMatcher::scored(u"wor", candidates, voice());
    ASSERT_EQ(scores.size(), 3);
    // Makes sure the third desktop really is outside the margin; otherwise the list of two below
    // would prove nothing.
    ASSERT_GT(scores[0].score - scores[2].score, MatcherTuning::ambiguityMargin);
    const MatchOutcome outcome = FuzzyMatcher::match(u"wor", candidates, voice());
    ASSERT_EQ(outcome.kind(), MatchOutcome::Kind::ambiguous);
    EXPECT_EQ(keysOf(outcome.candidates()), (QStringList{"work", "word"}));

    // All four names score the same for "wor", so the margin excludes none of them. The offer
    // stops at three and keeps the first ones in order.
    const QList<Candidate> three{candidate("work", left, 0, 1, {"Work"}), candidate("word", left, 1, 2, {"Word"}),
                                 candidate("worn", left, 2, 3, {"Worn"}), candidate("wort", left, 3, 4, {"Wort"})};
    EXPECT_EQ(keysOf(FuzzyMatcher::match(u"wor", three, voice()).candidates()), (QStringList{"work", "word", "worn"}));
}

TEST(FuzzyMatcherTest, PartialTranscriptNeedsAClearLead)
{
    TuningGuard guard;
    const QList<Candidate> candidates{candidate("music", left, 0, 1, {"Music"}), candidate("mail", left, 1, 2, {"Mail"})};
    EXPECT_EQ(FuzzyMatcher::match(u"musi", candidates, voice(true)).kind(), MatchOutcome::Kind::accepted);
    const auto scores = FuzzyMatcher::scored(u"musi", candidates, voice());
    const double saved = MatcherTuning::partialMargin;
    // A lead equal to the margin is enough. One step above it the matcher waits, even though
    // "musi" already scores 1 on "Music": in a partial transcript a perfect score does not replace
    // the lead.
    MatcherTuning::partialMargin = scores[0].score - scores[1].score;
    EXPECT_EQ(FuzzyMatcher::match(u"musi", candidates, voice(true)).kind(), MatchOutcome::Kind::accepted);
    MatcherTuning::partialMargin = std::nextafter(scores[0].score - scores[1].score, 1.0);
    EXPECT_EQ(FuzzyMatcher::match(u"musi", candidates, voice(true)), MatchOutcome::keepListening());
    // Restored by hand, because the guard does not hold partialMargin.
    MatcherTuning::partialMargin = saved;
}

TEST(FuzzyMatcherTest, CandidatesFromDesktopsCarryNameAliasesAndApplication)
{
    Space space;
    space.indexOnDisplay = 2;
    DesktopRecord record;
    record.name = QStringLiteral("Mail");
    record.aliases = {QStringLiteral("Inbox")};
    const Desktop named(QStringLiteral("k1"), std::nullopt, space, left, record, false, 3);
    // The phrases are the name followed by the aliases, while the index on the display and the
    // user's number are carried separately.
    EXPECT_EQ(Candidate::fromDesktop(named), candidate("k1", left, 2, 3, {"Mail", "Inbox"}));

    Space fullscreen;
    fullscreen.kind = SpaceKind::fullscreen;
    fullscreen.fullscreenOwner = RunningApp{42, QStringLiteral("org.example.Player"), QStringLiteral("Player")};
    const Desktop unnamed(QStringLiteral("k2"), std::nullopt, fullscreen, left, std::nullopt, false, std::nullopt);
    // An unnamed fullscreen desktop can be found by its application alone. Once it has a name, the
    // application comes last, after the name and any aliases.
    EXPECT_EQ(Candidate::fromDesktop(unnamed).phrases, QStringList{"Player"});
    record.aliases = {};
    const Desktop namedFullscreen(QStringLiteral("k3"), std::nullopt, fullscreen, left, record, false, std::nullopt);
    EXPECT_EQ(Candidate::fromDesktop(namedFullscreen).phrases, (QStringList{"Mail", "Player"}));
}

TEST(FuzzyMatcherTest, CandidatesMatchOnlyAsMuchOfTheirNamesAsTheRulesAllow)
{
    Space fullscreen;
    fullscreen.kind = SpaceKind::fullscreen;
    // The sizes are far beyond anything a user would type, so the test shows that the phrases
    // handed to the matcher stay bounded whatever the desktop holds.
    fullscreen.fullscreenOwner = RunningApp{42, QStringLiteral("org.example.Term"), QString(1'000'000, u't')};
    DesktopRecord record;
    record.name = QString(100'000, u'A');
    for (int i = 0; i < 100'000; ++i)
        record.aliases.append(QStringLiteral("alias %1").arg(i));
    const Desktop desktop(QStringLiteral("k1"), std::nullopt, fullscreen, left, record, false, std::nullopt);
    const QStringList phrases = Candidate::fromDesktop(desktop).phrases;
    // One name, the permitted aliases and one application name. Long texts are cut to 39
    // characters plus an ellipsis. "alias 9" at index maxAliases is the tenth alias, since index 0
    // holds the name and the aliases count from 0.
    ASSERT_EQ(phrases.size(), 1 + NameRules::maxAliases + 1);
    EXPECT_EQ(phrases.front(), QString(39, u'A') + QChar(0x2026));
    EXPECT_EQ(phrases[NameRules::maxAliases], "alias 9");
    EXPECT_EQ(phrases.back(), QString(39, u't') + QChar(0x2026));
    // The Board's filter and the voice still find the desktop by what it shows.
    const QList<ScoredCandidate> ranked = FuzzyMatcher::rank(u"aaaa", {Candidate::fromDesktop(desktop)}, filter());
    ASSERT_EQ(ranked.size(), 1);
}

TEST(FuzzyMatcherTest, BadTextNeverCrashes)
{
    const QList<Candidate> candidates = worldDesktops();
    // Covers empty and very long text, unpaired surrogates, control characters and combining
    // accents with no base letter. The results are dropped on purpose: the calls only have to
    // return.
    const QString inputs[] = {
        QString(),
        QString(10000, QLatin1Char('w')),
        QStringLiteral("Γραφείο ").repeated(1250),
        QString(QChar(0xD800)) + QStringLiteral("mail") + QChar(0xDFFF),
        QStringLiteral("\x01\x02\x03\x1b[31m mail \x7f"),
        QString(500, QChar(0x0301)),
    };
    for (const QString &input : inputs) {
        SCOPED_TRACE(input.left(20).toStdString());
        for (const bool partial : {false, true})
            (void)FuzzyMatcher::match(input, candidates, voice(partial));
        (void)FuzzyMatcher::rank(input, candidates, filter());
    }
    const QList<Candidate> badPhrases{candidate("bad", left, 0, 1, {QString(10000, QLatin1Char('x')),
                                                                      QString(QChar(0xDC00)), QString()})};
    // Two letters earn no prefix bonus in voice mode, and the lone surrogate and the empty phrase
    // must not count as a match either.
    EXPECT_EQ(FuzzyMatcher::match(u"xx", badPhrases, voice()).kind(), MatchOutcome::Kind::none);
    EXPECT_EQ(FuzzyMatcher::match(QStringLiteral("\x01mail\x02"), candidates, voice()).candidate().desktopKey, "mail");
}

// The matcher skips measures that cannot raise a score; the result must be the
// plain maximum of the three measures plus the prefix bonus.
TEST(FuzzyMatcherTest, PhraseScoreIsTheLargestMeasurePlusBonus)
{
    const QString texts[] = {"m", "mu", "musi", "music 2", "research 2", "mail", "work mail", "inbox 1", "zzzz",
                             "ab", "ba", "abc", QStringLiteral("γραφειο"), QStringLiteral("シコト 2"), "2", "a b a"};
    // Every text meets every other and itself, in both directions and both modes: 16 * 16 * 2 =
    // 512 scores.
    for (const QString &q : texts) {
        for (const QString &p : texts) {
            for (const bool isFilter : {false, true}) {
                SCOPED_TRACE((q + QStringLiteral(" / ") + p).toStdString());
                double expected = 0.0;
                if (q == p) {
                    expected = 1.0;
                } else {
                    expected = std::max({Similarity::editRatio(q, p), 0.95 * Similarity::wordOverlap(q, p),
                                         Similarity::jaroWinkler(q, p)});
                    // A prefix may start the phrase or any later word in it, so "mail" earns the
                    // bonus in "work mail".
                    const bool prefix = p.startsWith(q) || p.contains(QStringLiteral(" ") + q);
                    if (prefix && q.size() >= (isFilter ? 1 : 3))
                        expected += isFilter ? 0.15 : 0.05;
                    // Without the cap, "mu" against "musi" in the filter would reach 0.8667 + 0.15
                    // = 1.0167.
                    expected = std::min(expected, 1.0);
                }
                EXPECT_DOUBLE_EQ(FuzzyMatcher::phraseScore(q, p, isFilter), expected);
            }
        }
    }
}

TEST(FuzzyMatcherTest, PartialAcceptAndCertainScoreAreInclusive)
{
    TuningGuard guard;
    const double savedPartial = MatcherTuning::partialAcceptThreshold;
    const double savedCertain = MatcherTuning::certainScore;
    // With a single candidate there is no runner-up, so the threshold alone decides. "musik"
    // differs from "Music" in its last letter and scores about 0.92.
    const QList<Candidate> single{candidate("music", left, 0, 1, {"Music"})};
    const double musik = FuzzyMatcher::scored(u"musik", single, voice())[0].score;
    ASSERT_LT(musik, 1.0);
    MatcherTuning::partialAcceptThreshold = musik;
    EXPECT_EQ(FuzzyMatcher::match(u"musik", single, voice(true)), MatchOutcome::accepted(single[0], musik));
    MatcherTuning::partialAcceptThreshold = std::nextafter(musik, 2.0);
    EXPECT_EQ(FuzzyMatcher::match(u"musik", single, voice(true)), MatchOutcome::keepListening());
    // Put back before the second half, so that only certainScore differs from the defaults there.
    MatcherTuning::partialAcceptThreshold = savedPartial;

    const QList<Candidate> workWord{candidate("work", left, 0, 1, {"Work"}), candidate("word", left, 1, 2, {"Word"})};
    const double wor = FuzzyMatcher::scored(u"wor", workWord, voice())[0].score;
    // Both names tie at this score, which would normally be ambiguous. Reaching certainScore
    // exactly is enough to accept the first without asking; one step higher, the question returns.
    MatcherTuning::certainScore = wor;
    EXPECT_EQ(FuzzyMatcher::match(u"wor", workWord, voice()), MatchOutcome::accepted(workWord[0], wor));
    MatcherTuning::certainScore = std::nextafter(wor, 2.0);
    EXPECT_EQ(FuzzyMatcher::match(u"wor", workWord, voice()).kind(), MatchOutcome::Kind::ambiguous);
    MatcherTuning::certainScore = savedCertain;
}
