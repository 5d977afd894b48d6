/*
 * Runs the creator against a counting overview driver and compares its completions with the
 * desktops on the fake server. Refusals known beforehand must come without opening the overview,
 * while a failure inside it must still close it. Since the overview's pauses end at once, a test
 * gets its results as soon as add() returns.
 */
#include "Vorlune/board/BoardTestSupport.h"

#include "Vorlune/board/BoardDesktopOperations.h"
#include "Vorlune/board/DesktopCreator.h"
#include "core/switching/VirtualOverview.h"

namespace vorlune::app::test {
namespace {

// The virtual overview with pauses that end at once; counts its openings.
class CountingOverview : public InstantOverview {
public:
    using InstantOverview::InstantOverview;
    // Answers with the flag below, so a test can withhold the permission for synthetic input
    // without touching the system.
    bool canSynthesizeInput() override { return trusted; }
    void openOverview() override
    {
        // Counts first and then opens the virtual overview as usual, so isOverviewOpen() stays
        // meaningful.
        ++openings;
        VirtualOverview::openOverview();
    }

    bool trusted = true;
    int openings = 0;
};

class DesktopCreatorTest : public BoardTest {
protected:
    std::shared_ptr<CountingOverview> overview()
    {
        return std::make_shared<CountingOverview>(desktopControl(),
                                                  [] { return std::optional<QRectF>(QRectF(0, 0, 1000, 800)); });
    }

    // Every completion the creator gave, in order.
    QList<DesktopCreator::Result> add(const std::shared_ptr<CountingOverview> &driver, int existingCount)
    {
        QList<DesktopCreator::Result> results;
        // The callback writes into a local list by reference, so completions have to arrive before
        // add() returns. Returning a list and not one result exposes a completion given twice or
        // not at all.
        DesktopCreator::addDesktop(driver, existingCount, DisplayId::main(),
                                   [&](const DesktopCreator::Result &result) { results << result; });
        return results;
    }

    // Counts the spaces on the server itself, independent of the catalog and of what the creator
    // reports.
    int desktopCount() const { return int(fakes.server->displays[0].spaces.size()); }
};

TEST_F(DesktopCreatorTest, AddsOneDesktopBelowTheCapAndClosesTheOverview)
{
    buildMain(3);
    const auto driver = overview();
    // The creator judges the cap by the count passed in, not by the 3 desktops that exist. One
    // below the cap is the highest count that still allows an add.
    const auto results = add(driver, DesktopCreator::cap - 1);
    ASSERT_EQ(results.size(), 1);
    EXPECT_TRUE(results.first());
    EXPECT_EQ(desktopCount(), 4);
    EXPECT_EQ(driver->openings, 1);
    EXPECT_FALSE(driver->isOverviewOpen());
}

TEST_F(DesktopCreatorTest, RefusalsComeAtOnceWithoutOpeningTheOverview)
{
    buildMain(3);
    // The refusal carries the count it was given: with cap + 2 desktops the failure names cap + 2,
    // not the cap.
    const struct {
        bool trusted;
        int existing;
        DesktopCreator::Failure failure;
    } cases[] = {{false, 3, DesktopCreator::Failure::accessibility()},
                 {true, DesktopCreator::cap, DesktopCreator::Failure::atCap(DesktopCreator::cap)},
                 {true, DesktopCreator::cap + 2, DesktopCreator::Failure::atCap(DesktopCreator::cap + 2)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.failure.description().toStdString());
        const auto driver = overview();
        driver->trusted = c.trusted;
        const auto results = add(driver, c.existing);
        ASSERT_EQ(results.size(), 1);
        EXPECT_EQ(results.first(), std::unexpected(c.failure));
        // The number of openings is checked as well as the result, because an overview opened and
        // closed again would leave no other trace.
        EXPECT_EQ(driver->openings, 0);
        EXPECT_EQ(desktopCount(), 3);
    }
    EXPECT_EQ(DesktopCreator::Failure::atCap(1030).description(),
              QStringLiteral("This display already has 1030 desktops, the most the window manager keeps."));
    EXPECT_EQ(DesktopCreator::Failure::accessibility().description(), boardtext::addNeedsAccessibility());
}

TEST_F(DesktopCreatorTest, AnAddTheWindowManagerRefusesIsReportedWithTheOverviewClosed)
{
    buildMain(3);
    // From here on the server refuses changes, so the add fails only after the overview has
    // opened.
    fakes.server->controlFails = true;
    const auto driver = overview();
    const auto results = add(driver, 3);
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results.first(), std::unexpected(DesktopCreator::Failure::buttonMissing()));
    EXPECT_EQ(results.first().error().description(), boardtext::addButtonMissing());
    // One opening and a closed overview together show that the failure path cleans up and does not
    // try a second time.
    EXPECT_EQ(driver->openings, 1);
    EXPECT_FALSE(driver->isOverviewOpen());
    EXPECT_EQ(desktopCount(), 3);
}

} // namespace
} // namespace vorlune::app::test
