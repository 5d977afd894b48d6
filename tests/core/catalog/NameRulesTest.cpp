/*
 * Pins how desktop names and aliases are checked, compared and shortened, mostly through tables of
 * typed text and expected outcome. Validation gives back either the stored text or a NameError,
 * and two local helpers flatten that result to one string so that a mismatch prints the refusal
 * sentence. Comparison and shortening cannot refuse: they return text for input of whatever length
 * the tests give them. The last tests tie the two together, since over-long texts are compared by
 * their shortened form. No state is shared between the tests, so they can run in any order.
 */
#include "core/catalog/NameRules.h"
#include "core/catalog/UnicodeText.h"

#include "TextPrinting.h"
#include "support/Cases.h"

#include <gtest/gtest.h>

using namespace vorlune;
using vorlune::test::expectEachText;
using vorlune::test::TextCase;

namespace {

// Gives the bare sentence, with no prefix, so that a table can hold the exact wording or the word
// "accepted" in the same column.
QString refusalOf(const QString &name)
{
    const auto result = NameRules::validateName(name);
    return result ? QStringLiteral("accepted") : result.error().description();
}

// The name as it is stored, or why it is refused.
QString storedName(const QString &typed)
{
    const auto result = NameRules::validateName(typed);
    // The + binds tighter than the ?:, so only a refusal gets the prefix. The prefix keeps a
    // refusal sentence from being mistaken for a stored name.
    return result ? *result : QStringLiteral("refused: ") + result.error().description();
}

} // namespace

TEST(NameRulesTest, ValidateNameTrimsAndAcceptsOrdinaryNames)
{
    // Length counts characters as a reader sees them. The family emoji is seven code points joined
    // into one character, so 39 letters plus the family make exactly 40 and pass. The comparison
    // is by code unit, so half-width kana and a separate accent must come back unconverted.
    // Command or number words are fine inside a longer name: "For work" passes although "For"
    // alone is refused.
    EXPECT_EQ(storedName("  Work  "), "Work");
    // Stored as typed, up to the longest name in characters, however many code points those take.
    const QString ordinary[] = {
        "For work",
        "The Office",
        "Left Monitor",
        "Workspace",
        QStringLiteral("Café Crème"),
        QStringLiteral("Ελληνικά"),
        QStringLiteral("Почта"),
        QStringLiteral("仕事"),
        QStringLiteral("ｼｺﾞﾄ"),
        QStringLiteral("🚀 Launch"),
        QString(40, QLatin1Char('a')),
        QString(39, QLatin1Char('a')) + QStringLiteral("👩‍👩‍👧‍👦"),
        QString(39, QLatin1Char('e')) + QStringLiteral("e\u0301"),
    };
    for (const QString &name : ordinary) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(storedName(name), name);
    }
}

TEST(NameRulesTest, RefusalsCarryTheirSentence)
{
    // The error carries the trimmed name in its typed spelling: " go left " is reported as "go
    // left", and full-width letters stay full-width in the sentence even though they are matched
    // as desktop 3. Text made only of punctuation or emoji is refused as reserved, while an emoji
    // followed by a word passes in the test above.
    const struct {
        QString typed;
        NameError error;
        QString sentence;
    } cases[] = {
        {" \n\t ", NameError::empty(), "Give the desktop a name."},
        {QString(41, QLatin1Char('a')), NameError::tooLong(40), "Names can have at most 40 characters."},
        {QStringLiteral("Ω").repeated(41), NameError::tooLong(40), "Names can have at most 40 characters."},
        {"Next", NameError::reserved("Next"), "\"Next\" is a voice command and cannot be used as a name."},
        {" go left ", NameError::reserved("go left"), "\"go left\" is a voice command and cannot be used as a name."},
        {"Jump back", NameError::reserved("Jump back"), "\"Jump back\" is a voice command and cannot be used as a name."},
        {"next desktop", NameError::reserved("next desktop"), "\"next desktop\" is a voice command and cannot be used as a name."},
        {"Desktop 3", NameError::number("Desktop 3", 3), "\"Desktop 3\" is heard as desktop 3, so it cannot be used as a name."},
        {"Third", NameError::number("Third", 3), "\"Third\" is heard as desktop 3, so it cannot be used as a name."},
        {"Twenty one", NameError::number("Twenty one", 21), "\"Twenty one\" is heard as desktop 21, so it cannot be used as a name."},
        {"Space 2", NameError::number("Space 2", 2), "\"Space 2\" is heard as desktop 2, so it cannot be used as a name."},
        {"2", NameError::number("2", 2), "\"2\" is heard as desktop 2, so it cannot be used as a name."},
        {"For", NameError::number("For", 4), "\"For\" is heard as desktop 4, so it cannot be used as a name."},
        {"Zero", NameError::number("Zero", 0), "\"Zero\" is heard as desktop 0, so it cannot be used as a name."},
        {QStringLiteral("ＤＥＳＫＴＯＰ　３"), NameError::number(QStringLiteral("ＤＥＳＫＴＯＰ　３"), 3),
         QStringLiteral("\"ＤＥＳＫＴＯＰ　３\" is heard as desktop 3, so it cannot be used as a name.")},
        {"Show", NameError::reserved("Show"), "\"Show\" is a voice command and cannot be used as a name."},
        {"Please", NameError::reserved("Please"), "\"Please\" is a voice command and cannot be used as a name."},
        {"The", NameError::reserved("The"), "\"The\" is a voice command and cannot be used as a name."},
        {"Go to desktop", NameError::reserved("Go to desktop"), "\"Go to desktop\" is a voice command and cannot be used as a name."},
        {"!!!", NameError::reserved("!!!"), "\"!!!\" is a voice command and cannot be used as a name."},
        {QStringLiteral("🚀🎉"), NameError::reserved(QStringLiteral("🚀🎉")),
         QStringLiteral("\"🚀🎉\" is a voice command and cannot be used as a name.")},
        {"Hundred", NameError::reserved("Hundred"), "accepted"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // A row whose sentence is "accepted" expects success, and its error column is not read. It
        // must skip the checks below, because calling error() on a result that holds a value is
        // undefined.
        if (c.sentence == QStringLiteral("accepted")) {
            EXPECT_EQ(refusalOf(c.typed), c.sentence);
            continue;
        }
        const auto result = NameRules::validateName(c.typed);
        // Has to be an ASSERT: going on with a name that was accepted would read an error that
        // does not exist. It ends the whole test, so the rows after a failing one are not tried.
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), c.error);
        EXPECT_EQ(result.error().description(), c.sentence);
    }
}

TEST(NameRulesTest, OtherSentencesAreWordForWord)
{
    // The errors are built directly, so only their wording is checked here, not when they are
    // raised.
    EXPECT_EQ(NameError::duplicateOnDisplay("Mail").description(),
              QStringLiteral("Another desktop on this display is already called \"Mail\"."));
    EXPECT_EQ(NameError::tooManyAliases(10).description(), QStringLiteral("At most 10 aliases per desktop."));
}

TEST(NameRulesTest, ReservedWordsJoinCommandsNumbersAndFillers)
{
    // The exact size makes adding or dropping a reserved word a deliberate change: the count here
    // has to move with it.
    EXPECT_EQ(NameRules::reservedWords().size(), 92);
    for (const char *word : {"go to last", "ate", "10th", "ninety", "switch over to", "screen"})
        EXPECT_TRUE(NameRules::reservedWords().contains(QString::fromUtf8(word))) << word;
}

TEST(NameRulesTest, ComparisonFormFoldsAndCollapsesWhiteSpace)
{
    // Case, accents, character width and runs of white space are folded away, but punctuation
    // stays, so "Work!" and "Work" remain different. Dropping marks also reaches kana: half-width
    // ゴ ends as plain コ, so names that differ only in that mark compare equal.
    const TextCase cases[] = {
        {QStringLiteral("Café  \t Ｗork\n"), "cafe work"},
        {"Work!", "work!"},
        {"Desktop 3", "desktop 3"},
        {QStringLiteral("ΚΑΛΗΜΈΡΑ"), QStringLiteral("καλημερα")},
        {QStringLiteral("ПОЧТА Ёж"), QStringLiteral("почта еж")},
        {QStringLiteral("ｼｺﾞﾄ"), QStringLiteral("シコト")},
        {QStringLiteral("\u00a0🚀\u3000Launch "), QStringLiteral("🚀 launch")},
        {"", ""},
    };
    expectEachText(cases, NameRules::comparisonForm);
    // An accent typed as a separate code point and one built into the letter must give the same
    // key.
    EXPECT_EQ(NameRules::comparisonForm(QStringLiteral("e\u0301te\u0301")), NameRules::comparisonForm(QStringLiteral("ÉTÉ")));
}

TEST(NameRulesTest, AliasesDropBlanksAndRepeatsKeepingTheFirst)
{
    // Repeats are found by folded text, so "mail", "MAIL" and the full-width spelling all fall to
    // the first one, "Mail", which keeps its own capitals. A blank alias is dropped silently,
    // whereas a blank name is an error.
    const auto result = NameRules::validateAliases({"  Mail ", "", "mail", "MAIL", "Inbox", QStringLiteral("ｍａｉｌ")});
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, (QStringList{"Mail", "Inbox"}));
    EXPECT_EQ(NameRules::validateAliases({}), QStringList());
}

TEST(NameRulesTest, AliasCountIsCheckedAfterEveryAlias)
{
    QStringList eleven;
    for (int i = 0; i < 11; ++i)
        eleven.append(QStringLiteral("Alias ") + QChar(u'a' + i));
    EXPECT_EQ(NameRules::validateAliases(eleven), std::unexpected(NameError::tooManyAliases(10)));

    // Twelve entries go in, but the last two repeat "Alias a" and "Alias b" in another case. Ten
    // remain, which is allowed, so the count must be taken after repeats are dropped.
    QStringList twelve = eleven.mid(0, 10);
    twelve.append(QStringLiteral("alias a"));
    twelve.append(QStringLiteral("ALIAS B"));
    const auto accepted = NameRules::validateAliases(twelve);
    ASSERT_TRUE(accepted.has_value());
    EXPECT_EQ(accepted->size(), 10);

    // This list breaks two rules: eleven distinct aliases and a reserved word at the end. The
    // reserved word is what gets reported, so the count may not cut the checking short.
    QStringList withBad = eleven;
    withBad.append(QStringLiteral("next"));
    EXPECT_EQ(NameRules::validateAliases(withBad), std::unexpected(NameError::reserved("next")));
}

TEST(NameRulesTest, BadInputIsRefusedOrAccepted)
{
    // Half of a surrogate pair is not valid UTF-16, yet it must neither fail nor be refused.
    const QString loneSurrogate = QStringLiteral("Mail") + QChar(0xD800);
    EXPECT_TRUE(NameRules::validateName(loneSurrogate).has_value());
    EXPECT_EQ(NameRules::validateName(QString(10000, QLatin1Char('x'))), std::unexpected(NameError::tooLong(40)));
    // Control characters are removed before the test for emptiness, so a name made of nothing else
    // counts as empty.
    EXPECT_EQ(NameRules::validateName(QStringLiteral("\x01\x02")), std::unexpected(NameError::empty()));
    EXPECT_EQ(NameRules::comparisonForm(QString(10000, QLatin1Char(' '))), QString());
}

// The window manager keeps names as a list of texts each ended by a NUL: a name is
// one line, and a control character pasted or typed into it is no part of it.
TEST(NameRulesTest, ControlCharactersAreNoPartOfAName)
{
    // Plain control characters vanish without leaving a gap, giving "WorkSpace". Tabs, line ends
    // and the line separator U+2028 are white space instead and become a single space between
    // words, or nothing at the ends.
    EXPECT_EQ(storedName(QStringLiteral("Work") + QChar(0) + QChar(1) + QStringLiteral("Space")), "WorkSpace");
    EXPECT_EQ(storedName(QStringLiteral("\tCode\treview\r\n")), "Code review");
    EXPECT_EQ(storedName(QStringLiteral("Two\u2028lines\u0085")), "Two lines");
    // Only the control characters themselves go; the printable rest of an escape sequence stays as
    // ordinary text.
    EXPECT_EQ(storedName(QStringLiteral("\x7f\x1b[0m")), "[0m");
    EXPECT_EQ(NameRules::validateAliases({QStringLiteral("Mail\x01"), QStringLiteral("Post\nRoom")}),
              (QStringList{QStringLiteral("Mail"), QStringLiteral("Post Room")}));
}

TEST(NameRulesTest, WithinLengthKeepsNamesOfTheRulesAndCutsOthersWithAnEllipsis)
{
    const QString ellipsis(QChar(0x2026));
    const QString accent(QChar(0x0301));
    const QString family = QStringLiteral("👩‍👩‍👧‍👦");
    // The ellipsis counts towards the 40, so 41 letters become 39 plus the ellipsis. A character
    // may carry 30 marks; at the 31st the text is cut there, and what follows, such as " later",
    // goes too. If that character is the 40th, it is dropped whole to make room for the ellipsis.
    // Blanks are not trimmed here.
    const TextCase cases[] = {
        {"Work", "Work"},
        {"", ""},
        {QString(40, u'a'), QString(40, u'a')},
        {QString(39, u'a') + family, QString(39, u'a') + family},
        {QString(39, u'e') + "e" + QString(30, QChar(0x0301)), QString(39, u'e') + "e" + QString(30, QChar(0x0301))},
        {QString(41, u'a'), QString(39, u'a') + ellipsis},
        {QString(100'000, u'A'), QString(39, u'A') + ellipsis},
        {QString(41, QChar(0x4ED5)), QString(39, QChar(0x4ED5)) + ellipsis},
        {QString(40, u'a') + family, QString(39, u'a') + ellipsis},
        // A character under more marks than any script stacks keeps a letter and 30 of them.
        {"e" + QString(10'000, QChar(0x0301)), "e" + QString(30, QChar(0x0301)) + ellipsis},
        {"Mail e" + QString(31, QChar(0x0301)) + " later", "Mail e" + QString(30, QChar(0x0301)) + ellipsis},
        {QString(39, u'a') + "e" + QString(31, QChar(0x0301)), QString(39, u'a') + ellipsis},
        {QString(5'000, u' '), QString(39, u' ') + ellipsis},
    };
    expectEachText(cases, NameRules::withinLength);
    for (const TextCase &c : cases) {
        // Some inputs run to 100,000 characters, so the trace shows only the first 60 code units.
        SCOPED_TRACE(c.input.left(60).toStdString());
        // Feeding each result back in must change nothing, otherwise a name would shrink a little
        // each time it passed through.
        EXPECT_EQ(NameRules::withinLength(c.expected), c.expected) << "cut once is cut for good";
        EXPECT_LE(UnicodeText::characterCount(c.expected), NameRules::maxNameLength);
    }
    // What a name shows cut is a name the rules take, so it can be given back unchanged.
    EXPECT_TRUE(NameRules::validateName(NameRules::withinLength(QString(100'000, u'A'))).has_value());
}

TEST(NameRulesTest, WithinAliasCountKeepsTheFirstAliasesEachWithinLength)
{
    QStringList many;
    for (int i = 0; i < 100'000; ++i)
        many.append(QStringLiteral("alias %1").arg(i));
    // Index 3 lies among the aliases that are kept, so the same call has to shorten an entry as
    // well as drop the surplus. Unlike validateAliases, too many entries are no error here.
    many[3] = QString(50, u'x');
    QStringList expected = many.mid(0, NameRules::maxAliases);
    expected[3] = QString(39, u'x') + QChar(0x2026);
    EXPECT_EQ(NameRules::withinAliasCount(many), expected);
    EXPECT_EQ(NameRules::withinAliasCount({"Mail", "Inbox"}), (QStringList{"Mail", "Inbox"}));
    EXPECT_EQ(NameRules::withinAliasCount({}), QStringList());
}

TEST(NameRulesTest, TextsPastTheRulesCompareByWhatTheyShow)
{
    // Two names alike in the characters they show are the same name; blanks stay blank.
    const QString shown = QString(39, u'A') + QChar(0x2026);
    EXPECT_EQ(NameRules::comparisonForm(QString(100'000, u'A')), NameRules::comparisonForm(shown));
    EXPECT_EQ(NameRules::comparisonForm(QString(100'000, u'A')), NameRules::comparisonForm(QString(50, u'a')));
    // Forty letters fit and stay whole, while forty-one are cut and gain an ellipsis, so the two
    // differ even though one begins with the other.
    EXPECT_NE(NameRules::comparisonForm(QString(40, u'a')), NameRules::comparisonForm(QString(41, u'a')));
    // White space has to be collapsed before the length limit applies; cutting first would keep
    // only leading blanks and lose "Work".
    EXPECT_EQ(NameRules::comparisonForm(QString(10'000, u' ') + "Work" + QString(10'000, u'\t')), "work");
    // The left side is first cut to the letter, 30 marks and an ellipsis; folding then drops the
    // marks, which leaves the same text as a plain "e" with an ellipsis.
    EXPECT_EQ(NameRules::comparisonForm("e" + QString(10'000, QChar(0x0301))), NameRules::comparisonForm(QString("e") + QChar(0x2026)));
}
