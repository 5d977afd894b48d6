#include "Journey.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

using namespace vorlune::test;

namespace {

// Values no one types in Vorlune's own windows, written into its files by hand
// or by another program: each start, the Board and the end must cost what they
// cost with ordinary values, and the files keep what was written.
class OutsizedValuesJourney : public Journey {
protected:
    // Starts Vorlune over what is stored, opens the Board with its shortcut (a
    // freeze never lets it open) and ends Vorlune as the session does. The first
    // desktop, named `shownFirst` as Vorlune shows it, is looked for on the Board,
    // in the tray menu and among the window manager's names.
    void openTheBoardAndEnd(const QString &shownFirst)
    {
        ASSERT_TRUE(startVorlune());
        ASSERT_TRUE(openBoard());
        EXPECT_TRUE(waitForItemNamed(shownFirst, tileRole)) << "no tile shows the name cut";
        key("Escape");
        ASSERT_TRUE(waitForNoWindow(QStringLiteral("Vorlune Board")));
        ASSERT_TRUE(openTrayMenu());
        const QList<ScreenItem> choices = menuChoices();
        EXPECT_TRUE(std::ranges::any_of(choices, [&](const ScreenItem &item) { return item.name.trimmed().startsWith(shownFirst); }))
            << "the tray menu does not list the name cut";
        ASSERT_TRUE(closeMenu());
        EXPECT_TRUE(waitFor([&] { return desktopNames().value(0) == shownFirst; }))
            << "the window manager is not given the name cut";
        ASSERT_TRUE(stopVorlune());
    }
};

// 100,000 letters, and one letter under 10,000 accents: each far past what a name may be.
const QString longName(100'000, u'A');
const QString heavyLetter = QStringLiteral("e") + QString(10'000, QChar(0x0301));
// What Vorlune shows of the long name: as much as a name may have, with an ellipsis.
const QString longNameShown = QString(39, u'A') + QChar(0x2026);

} // namespace

TEST_F(OutsizedValuesJourney, NamesFarPastTheRulesLetTheBoardOpenAndAreKeptAsWritten)
{
    const QStringList uuids = identifyDesktops(3, 0);
    ASSERT_EQ(uuids.size(), 3);
    storeDesktopRecords({{uuids[0], longName, {}}, {uuids[1], heavyLetter, {}}});

    openTheBoardAndEnd(longNameShown);

    EXPECT_EQ(storedRecord(uuids[0]).value("name").toString(), longName);
    EXPECT_EQ(storedRecord(uuids[1]).value("name").toString(), heavyLetter);
}

TEST_F(OutsizedValuesJourney, ALongNameBesideADesktopOfCountlessAliasesLetsTheBoardOpenAndIsKeptAsWritten)
{
    const QStringList uuids = identifyDesktops(3, 0);
    ASSERT_EQ(uuids.size(), 3);
    QStringList aliases;
    aliases.reserve(100'000);
    for (int i = 0; i < 100'000; ++i)
        aliases.append(QStringLiteral("alias %1").arg(i));
    storeDesktopRecords({{uuids[0], longName, {}}, {uuids[1], QStringLiteral("Mail"), aliases}});

    openTheBoardAndEnd(longNameShown);

    EXPECT_EQ(storedRecord(uuids[0]).value("name").toString(), longName);
    const QJsonObject mail = storedRecord(uuids[1]);
    EXPECT_EQ(mail.value("name").toString(), "Mail");
    EXPECT_EQ(mail.value("aliases").toArray().size(), 100'000);
    EXPECT_EQ(mail.value("aliases").toArray().last().toString(), "alias 99999");
}

TEST_F(OutsizedValuesJourney, PreferencesPastAnySenseLetTheBoardOpenAndAreKeptAsWritten)
{
    ASSERT_TRUE(setDesktops(3, 0));
    const QJsonObject outsized{{"board.tileWidth", -1e308},
                               {"board.nameSize", 1e308},
                               {"board.appIconSize", 1e308},
                               {"tracking.idleThreshold", -5},
                               {"switchOverlay.duration", 1e308}};
    ASSERT_TRUE(startWithPreferences(QJsonDocument(outsized).toJson()));
    ASSERT_TRUE(openBoard());
    EXPECT_TRUE(waitForItem([](const ScreenItem &item) { return item.role == tileRole; })) << "the Board shows no tiles";
    key("Escape");
    ASSERT_TRUE(waitForNoWindow(QStringLiteral("Vorlune Board")));
    ASSERT_TRUE(stopVorlune());

    const QJsonObject kept = preferences();
    for (auto it = outsized.begin(); it != outsized.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_EQ(kept.value(it.key()), it.value());
    }
}
