/*
 * Tests how names and colours entered in the welcome rows reach the desktop catalog. A test builds
 * a fake display, edits a row through its name field or swatches and then looks the record up in
 * the catalog again. Names are stored on commitName(), while a click on a swatch stores at once
 * and takes along a name waiting in the field.
 */
#include "Vorlune/FakeAppStateTest.h"

#include "Vorlune/welcome/NamingStep.h"
#include "Vorlune/welcome/WelcomeDesktopRow.h"
#include "Vorlune/widgets/Palette.h"
#include "core/catalog/DesktopCatalog.h"

#include <QLineEdit>
#include <QToolButton>

namespace vorlune::app::test {
namespace {

using vorlune::fake::FakeWindowServer;

class WelcomeDesktopRowTest : public vorlune::test::FakeAppStateTest {
protected:
    void build(int desktops)
    {
        // The fake desktops have to exist before the AppState is made from this environment.
        fakes.useOneDisplay(desktops);
        state = std::make_unique<AppState>(*settings, fakes.quietEnvironment());
    }

    // Looks the desktop up anew on each call, so changes made through a row are seen. An unknown
    // desktop and one without a record both give nullopt.
    std::optional<DesktopRecord> record(quint64 id) const
    {
        const auto desktop = state->catalog().desktopForKey(FakeWindowServer::spaceUuid(id));
        return desktop ? desktop->record : std::nullopt;
    }

    WelcomeDesktopRow row(quint64 id)
    {
        return WelcomeDesktopRow(state->catalog(), *state->catalog().desktopForKey(FakeWindowServer::spaceUuid(id)),
                                 Palette::welcomeSwatches());
    }
};

TEST_F(WelcomeDesktopRowTest, TheNamingStepListsTheFirstEightDesktopsOfADisplay)
{
    build(12);
    NamingStep step(state->catalog());
    EXPECT_EQ(step.rows().size(), 8);
    EXPECT_EQ(step.sectionTitles().size(), 1);
}

TEST_F(WelcomeDesktopRowTest, ANameIsStoredWithoutTheSpacesAroundIt)
{
    build(3);
    WelcomeDesktopRow first(state->catalog(), state->catalog().allDesktops()[0], Palette::welcomeSwatches());
    first.nameField()->setText(QStringLiteral("  Mail\t"));
    first.commitName();
    ASSERT_TRUE(record(1));
    EXPECT_EQ(record(1)->name, "Mail");
    WelcomeDesktopRow second(state->catalog(), state->catalog().allDesktops()[1], Palette::welcomeSwatches());
    second.nameField()->setText(QStringLiteral("   "));
    second.commitName();
    // Only spaces remain nothing after trimming, so no record is created for them.
    EXPECT_FALSE(record(2));
    second.nameField()->setText(QStringLiteral("Mail"));
    second.commitName();
    EXPECT_FALSE(record(2)) << "a duplicate is dropped without a word";
    // The refused name stays in the field, where the user can still edit it.
    EXPECT_EQ(second.nameField()->text(), "Mail");
}

TEST_F(WelcomeDesktopRowTest, ASwatchNamesAnUnnamedDesktopFromItsFieldAndStoresTheColour)
{
    build(3);
    WelcomeDesktopRow row(state->catalog(), state->catalog().allDesktops()[0], Palette::welcomeSwatches());
    ASSERT_EQ(row.swatches().size(), 8);
    // The name is typed but not committed, so it can only reach the record through the click
    // below.
    row.nameField()->setText(QStringLiteral("Code"));
    row.swatches()[2]->click();
    ASSERT_TRUE(record(1));
    EXPECT_EQ(record(1)->name, "Code");
    EXPECT_EQ(record(1)->color, "#F59E0B");
    // A second row built from the catalog shows that name and swatch are restored from the stored
    // record, not from the first row's widgets.
    WelcomeDesktopRow again(state->catalog(), *state->catalog().desktopForKey(FakeWindowServer::spaceUuid(1)),
                            Palette::welcomeSwatches());
    EXPECT_EQ(again.nameField()->text(), "Code");
    EXPECT_TRUE(again.swatches()[2]->isChecked());
    EXPECT_FALSE(again.swatches()[0]->isChecked());
}

TEST_F(WelcomeDesktopRowTest, ASwatchWithoutANameColoursTheDesktopAndItKeepsItsLabel)
{
    build(3);
    // Taken before the click, so the comparison at the end shows that gaining a record without a
    // name does not change the label.
    const QString label = state->catalog().allDesktops()[1].displayName();
    WelcomeDesktopRow row(state->catalog(), state->catalog().allDesktops()[1], Palette::welcomeSwatches());
    row.swatches()[0]->click();
    ASSERT_TRUE(record(2));
    EXPECT_EQ(record(2)->color, Palette::welcomeSwatches()[0]);
    EXPECT_FALSE(record(2)->hasName());
    EXPECT_EQ(state->catalog().allDesktops()[1].displayName(), label);
    EXPECT_TRUE(row.nameField()->text().isEmpty());
}

} // namespace
} // namespace vorlune::app::test
