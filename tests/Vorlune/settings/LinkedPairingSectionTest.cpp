/*
 * Tests the section that pairs each desktop of the first display with one of the second. Picking
 * an entry links, unlinks or asks a callback for a new desktop, and the catalog is then read to
 * see the result. The fixture switches to linked mode before it builds the app state. Linking
 * changes keys and can rebuild the pickers, so desktops are looked up by space and pickers fetched
 * again from the section.
 */
#include "Vorlune/FakeAppStateTest.h"
#include "Vorlune/settings/SettingsTestSupport.h"

#include "Vorlune/settings/DesktopsPane.h"
#include "Vorlune/settings/LinkedPairingSection.h"
#include "Vorlune/settings/SettingsRouter.h"
#include "Vorlune/widgets/FakeAlerts.h"
#include "core/catalog/DesktopCatalog.h"
#include "platform/fake/FakeWindowServer.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

using namespace vorlune;
using namespace vorlune::app;
using vorlune::test::itemTexts;
using fake::FakeWindowServer;

namespace {

class LinkedPairingSectionTest : public vorlune::test::FakeAppStateTest {
protected:
    // The base class has to make the settings and fakes first. The mode is set before the app
    // state is built, so the catalog starts out in linked mode.
    void SetUp() override
    {
        FakeAppStateTest::SetUp();
        settings->setDisplayLinkMode(DisplayLinkMode::linked);
        state = std::make_unique<AppState>(*settings, fakes.quietEnvironment());
    }

    // Returns the catalog's present view of the desktop, so a test calls it again after each
    // change instead of keeping the result. An unknown id gives an empty Desktop.
    Desktop desktopOfSpace(quint64 id) const
    {
        for (const Desktop &desktop : state->catalog().allDesktops()) {
            if (desktop.spaceKey == FakeWindowServer::spaceUuid(id))
                return desktop;
        }
        return {};
    }

    // QComboBox emits activated for a choice by the user but not for setCurrentIndex(), so it is
    // sent by hand. The entry is found by its data, not its label, and a missing one ends this
    // helper with a failure. The picker is not touched after the signal, as handling it may
    // replace the pickers.
    static void pick(QComboBox &picker, const QString &tag)
    {
        const int index = picker.findData(tag);
        ASSERT_GE(index, 0) << tag.toStdString();
        picker.setCurrentIndex(index);
        emit picker.activated(index);
    }

    vorlune::test::FakeAlerts alerts;
};

} // namespace

TEST_F(LinkedPairingSectionTest, EachDesktopOfTheFirstDisplayPicksAPartnerOrNoneAndLinkedOnesAreNotOfferedTwice)
{
    ASSERT_TRUE(state->catalog().canLinkDisplays());
    // Without a callback for new desktops, the pickers have no such entry and "not linked" comes
    // first.
    LinkedPairingSection section(state->catalog(), {}, alerts);
    ASSERT_EQ(section.pickers().size(), 3);
    QComboBox *first = section.pickers().at(0);
    EXPECT_EQ(first->itemData(0).toString(), LinkedPairingSection::notLinkedTag);
    EXPECT_EQ(first->count(), 4); // not linked and the three desktops of the other display
    EXPECT_EQ(first->currentData().toString(), LinkedPairingSection::notLinkedTag);

    pick(*first, FakeWindowServer::spaceUuid(102));
    EXPECT_TRUE(desktopOfSpace(1).isLinked());
    // Two linked desktops answer to one shared key, which is how the rest of the program sees them
    // as one.
    EXPECT_EQ(desktopOfSpace(1).key, desktopOfSpace(102).key);
    ASSERT_EQ(section.pickers().size(), 3);
    EXPECT_EQ(section.pickers().at(0)->currentData().toString(), FakeWindowServer::spaceUuid(102));
    // Another row is not offered the desktop that is taken.
    EXPECT_EQ(section.pickers().at(1)->findData(FakeWindowServer::spaceUuid(102)), -1);

    // The picker is fetched again, since the link made above may have replaced the one held in
    // "first".
    pick(*section.pickers().at(0), LinkedPairingSection::notLinkedTag);
    EXPECT_FALSE(desktopOfSpace(1).isLinked());
}

TEST_F(LinkedPairingSectionTest, ANewLinkedDesktopBlocksEveryPickerUntilItIsDoneAndAFailureIsShown)
{
    ASSERT_TRUE(state->catalog().rename(desktopOfSpace(2).key, QStringLiteral("Mail")).has_value());
    // Keeps the callback that reports the end of the work, so the test can look at the section
    // while the creation is still under way.
    std::function<void(const std::optional<QString> &)> finish;
    LinkedPairingSection section(state->catalog(),
                                 [&](const Desktop &, const DisplayId &target, auto done) {
                                     EXPECT_EQ(target.uuid, FakeWindowServer::displayB);
                                     finish = std::move(done);
                                 },
                                 alerts);
    // With a callback given, the entry for a new desktop comes first. It carries the name of a
    // named desktop and a general text for an unnamed one.
    EXPECT_EQ(section.pickers().at(1)->itemText(0), QStringLiteral("New desktop called \"Mail\""));
    EXPECT_EQ(section.pickers().at(0)->itemText(0), QStringLiteral("New desktop, linked to this one"));

    pick(*section.pickers().at(1), LinkedPairingSection::newDesktopTag);
    // Checked before use, because calling an empty std::function throws.
    ASSERT_TRUE(finish);
    EXPECT_TRUE(section.isCreating());
    for (QComboBox *picker : section.pickers())
        EXPECT_FALSE(picker->isEnabled());

    // Passing a text reports a failure. The pickers are usable again, and the same text stands in
    // the section and in the alert.
    finish(QStringLiteral("The desktop overview did not offer an Add Desktop button."));
    EXPECT_FALSE(section.isCreating());
    EXPECT_EQ(section.errorText(), std::optional<QString>(QStringLiteral("The desktop overview did not offer an Add Desktop button.")));
    for (QComboBox *picker : section.pickers())
        EXPECT_TRUE(picker->isEnabled());
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown[0].alert, (Alert{QStringLiteral("Could not add a desktop"),
                                            QStringLiteral("The desktop overview did not offer an Add Desktop button."),
                                            QStringLiteral("Could not add a desktop")}));
    EXPECT_TRUE(alerts.shown[0].posted);
    // Closing the alert also clears the section's message, so the two do not drift apart.
    alerts.dismissPosted();
    EXPECT_EQ(section.errorText(), std::nullopt);
}

TEST_F(LinkedPairingSectionTest, SameNamedPairsAreLinkedInOneGoAndTheFooterNamesTheDisplays)
{
    // Both displays may have a desktop called "Mail": a name has to be unique on its own display,
    // not across them.
    ASSERT_TRUE(state->catalog().rename(desktopOfSpace(1).key, QStringLiteral("Mail")).has_value());
    ASSERT_TRUE(state->catalog().rename(desktopOfSpace(101).key, QStringLiteral("Mail")).has_value());
    LinkedPairingSection section(state->catalog(), {}, alerts);
    EXPECT_FALSE(section.sameNameButton()->isHidden());
    EXPECT_EQ(section.sameNameButton()->text(), QStringLiteral("Link the one that already has that name on both displays"));
    const QList<DisplayDesktops> &displays = state->catalog().displays();
    // The second display is named first: its desktops are the ones picked, and those of the first
    // display make the rows.
    EXPECT_TRUE(section.footer()->text().startsWith(QStringLiteral("Pick the desktop on ") + displays.at(1).name
                                                    + QStringLiteral(" that belongs with each one on ")
                                                    + displays.at(0).name + QStringLiteral(". ")));
    section.sameNameButton()->click();
    section.sync();
    EXPECT_TRUE(desktopOfSpace(1).isLinked());
    // No pair with equal names is left to link, so the button goes.
    EXPECT_TRUE(section.sameNameButton()->isHidden());

    // The Desktops pane offers the section while displays are linked.
    SettingsRouter router;
    DesktopsPane pane(state->catalog(), router, nullptr, alerts);
    pane.setLinking(settings.get(), {});
    EXPECT_NE(pane.displayLinkSection(), nullptr);
    EXPECT_NE(pane.linkedPairingSection(), nullptr);
    EXPECT_EQ(itemTexts(*pane.linkedPairingSection()->pickers().at(0)).first(), QStringLiteral("Not linked"));
}
