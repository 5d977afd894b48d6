/*
 * Checks that text read from a window comes out in whole characters, both when the read stopped in
 * the middle of a UTF-8 sequence and when a string is shortened to a limit.
 */
#include "core/spaces/WindowText.h"

#include <gtest/gtest.h>

using namespace vorlune;

TEST(WindowTextTest, ATextCutByTheReadEndsOnAWholeCharacter)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        // True when the read stopped before the end of the text. Only then is an incomplete last
        // sequence dropped: a lone C3 at the end vanishes when this is true and becomes U+FFFD
        // when it is false.
        bool cut;
        QString text;
    };
    const Case cases[] = {
        {"plain text", "Terminal", false, QStringLiteral("Terminal")},
        {"whole characters at the cut", "caf\xC3\xA9", true, QStringLiteral("caf\u00E9")},
        {"two bytes cut after the first", "caf\xC3", true, QStringLiteral("caf")},
        {"three bytes cut after two", "a\xE2\x82", true, QStringLiteral("a")},
        {"four bytes cut after three", "a\xF0\x9F\x98", true, QStringLiteral("a")},
        {"four bytes whole", "a\xF0\x9F\x98\x80", true, QStringLiteral("a\U0001F600")},
        {"a NUL ends the text", QByteArray("ab\0\xC3", 4), true, QStringLiteral("ab")},
        // Bytes broken in the window's own text are the window's: shown as they are.
        {"broken inside, not cut", "a\xC3", false, QStringLiteral("a\uFFFD")},
        {"only a cut character", "\xE2\x82", true, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(windowtext::fromUtf8(c.bytes, c.cut), c.text);
    }
}

TEST(WindowTextTest, AHeadNeverSplitsACharacter)
{
    // One character but two UTF-16 units, which is what the limit counts: "abc" plus this is five
    // units, so a limit of 4 would split the pair and the result stops at 3.
    const QString emoji = QStringLiteral("\U0001F600");
    EXPECT_EQ(windowtext::head(QStringLiteral("abcdef"), 4), QStringLiteral("abcd"));
    EXPECT_EQ(windowtext::head(QStringLiteral("ab"), 4), QStringLiteral("ab"));
    EXPECT_EQ(windowtext::head(QStringLiteral("abc") + emoji, 4), QStringLiteral("abc"));
    EXPECT_EQ(windowtext::head(QStringLiteral("ab") + emoji, 4), QStringLiteral("ab") + emoji);
    EXPECT_EQ(windowtext::head(emoji, 1), QString());
}
