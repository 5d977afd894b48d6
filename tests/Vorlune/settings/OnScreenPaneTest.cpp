/*
 * Tests the pane for what is drawn on screen: tray text, switch overlay, notes, names in the
 * window manager and the look of the Board with its sample tile. Tests move a control and read the
 * preference, or change a preference and read the control after settle(). The list of screens
 * comes from the fixture and decides whether Board values can be set per display. Two free
 * functions about notes of absent desktops are tested without a pane.
 */
#include "Vorlune/settings/SettingsTestSupport.h"

#include "Vorlune/widgets/DesktopTileCard.h"
#include "Vorlune/settings/OnScreenPane.h"
#include "Vorlune/input/ShortcutRecorder.h"
#include "Vorlune/widgets/ToggleSwitch.h"
#include "core/tracking/NotesStore.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <cmath>
#include <limits>

using namespace vorlune;
using namespace vorlune::app;
using vorlune::test::itemTexts;

namespace {

class OnScreenPaneTest : public vorlune::test::SettingsFixture {
protected:
    // The pane gets a function that reads the fixture's list whenever it is called, not a copy of
    // the list. It is shown at once because the tests ask isVisible(), which is false for anything
    // in a window that is not shown.
    std::unique_ptr<OnScreenPane> makePane()
    {
        auto pane = std::make_unique<OnScreenPane>(settings, state.catalog(), state.notes(), host.services, host.router,
                                                   [this] { return screens; });
        pane->show();
        return pane;
    }

    // Empty unless a test fills it, and then the row for choosing a display stays hidden.
    QList<BoardScreenChoice> screens;
};

using vorlune::test::choose;

// Sets only the two keys that the note count compares; the rest keeps its default value.
Desktop desktopWithKeys(const QString &key, const QString &spaceKey)
{
    Desktop desktop;
    desktop.key = key;
    desktop.spaceKey = spaceKey;
    return desktop;
}

} // namespace

TEST_F(OnScreenPaneTest, WithNoStoredPreferencesShowsTheDefaults)
{
    auto pane = makePane();
    EXPECT_EQ(pane->trayStyle()->currentText(), QStringLiteral("Current desktop name"));
    EXPECT_EQ(pane->maxWidth()->valueLabel()->text(), QStringLiteral("240 pt"));
    EXPECT_TRUE(pane->switchOverlay()->isChecked());
    // The duration row is visible because the overlay is on by default; it depends on that switch.
    EXPECT_TRUE(pane->overlayDuration()->isVisible());
    EXPECT_EQ(pane->overlayDuration()->valueLabel()->text(), QStringLiteral("1.0 s"));
    EXPECT_TRUE(pane->showNotes()->isChecked());
    EXPECT_EQ(pane->notesShowRecorder()->button()->text(), QStringLiteral("Record Shortcut"));
    EXPECT_FALSE(pane->orphanedNotesLine()->isVisible());
    EXPECT_FALSE(pane->appliesToRow()->isVisible());
    EXPECT_EQ(pane->tileSize()->valueLabel()->text(), QStringLiteral("196 px"));
    EXPECT_EQ(pane->nameSize()->valueLabel()->text(), QStringLiteral("18 pt"));
    EXPECT_TRUE(pane->everyDisplay()->isChecked());
    EXPECT_TRUE(pane->reorderDesktops()->isChecked());
    EXPECT_FALSE(pane->hideTips()->isChecked());
}

TEST_F(OnScreenPaneTest, ControlsWriteTheirPreferencesAndDependentRowsFollow)
{
    auto pane = makePane();
    choose(*pane->trayStyle(), pane->trayStyle()->findText(QStringLiteral("All desktops (indicators)")));
    EXPECT_EQ(settings.value(prefkey::trayStyle).toString(), QStringLiteral("indicators"));

    // "Stays for" moves in tenths from 0.4 s: the sixth step is 1.0 s, the last 3.0 s.
    QSlider *duration = pane->overlayDuration()->slider();
    // The last step is 26: 0.4 + 26 × 0.1 = 3.0 s.
    duration->setValue(duration->maximum());
    EXPECT_DOUBLE_EQ(settings.switchOverlayDuration(), 3.0);
    EXPECT_EQ(pane->overlayDuration()->valueLabel()->text(), QStringLiteral("3.0 s"));

    pane->switchOverlay()->click();
    vorlune::test::SettingsFixture::settle();
    EXPECT_FALSE(settings.switchOverlay());
    EXPECT_FALSE(pane->overlayDuration()->isVisible());

    pane->showNotes()->click();
    vorlune::test::SettingsFixture::settle();
    EXPECT_FALSE(settings.showNotes());
    EXPECT_FALSE(pane->notesShowRecorder()->isVisible());

    // A change made anywhere else shows here.
    settings.setSwitchOverlay(true);
    // The width is shown cut to a whole number, not rounded: 250.9 reads "250 pt".
    settings.setTrayMaxWidth(250.9);
    vorlune::test::SettingsFixture::settle();
    EXPECT_TRUE(pane->overlayDuration()->isVisible());
    EXPECT_EQ(pane->maxWidth()->valueLabel()->text(), QStringLiteral("250 pt"));
}

TEST_F(OnScreenPaneTest, AValueWithNoWholeNumberShowsADashAndIsNotWrittenBack)
{
    // Neither value can be turned into a slider position or a whole number. The pane must show
    // that and leave the preference alone, as merely opening it must not change a setting.
    settings.setSwitchOverlayDuration(std::numeric_limits<double>::quiet_NaN());
    settings.setTrayMaxWidth(std::numeric_limits<double>::infinity());
    auto pane = makePane();
    vorlune::test::SettingsFixture::settle();
    EXPECT_EQ(pane->overlayDuration()->valueLabel()->text(), QStringLiteral("\u2014"));
    EXPECT_EQ(pane->maxWidth()->valueLabel()->text(), QStringLiteral("\u2014"));
    // NaN is not equal to itself, so it has to be tested with isnan() and not by comparison.
    EXPECT_TRUE(std::isnan(settings.switchOverlayDuration()));
    EXPECT_TRUE(std::isinf(settings.trayMaxWidth()));
}

TEST_F(OnScreenPaneTest, BoardValuesAreEditedForOneDisplayOrForTheDefault)
{
    // Filled before the pane is made. With two screens there is a choice to offer, so the row
    // appears.
    screens = {{QStringLiteral("UUID-A"), QStringLiteral("Studio")}, {QStringLiteral("UUID-B"), QStringLiteral("Built-in")}};
    auto pane = makePane();
    ASSERT_TRUE(pane->appliesToRow()->isVisible());
    EXPECT_EQ(itemTexts(*pane->appliesTo()),
              (QStringList{QStringLiteral("Studio"), QStringLiteral("Built-in"), QStringLiteral("Default (new displays)")}));
    EXPECT_EQ(pane->appliesTo()->currentText(), QStringLiteral("Default (new displays)"));
    EXPECT_FALSE(pane->backToDefault()->isVisible());

    choose(*pane->appliesTo(), 0);
    pane->tileSize()->slider()->setValue(10); // 140 + 10 × 8
    vorlune::test::SettingsFixture::settle();
    // The first change gives the display a full set of its own: the width is 140 + 10 × 8 = 220,
    // and the other values are taken over from the default. The default width stays 196.
    const BoardAppearance own = settings.boardAppearance(QStringLiteral("UUID-A"));
    EXPECT_EQ(own, (BoardAppearance{220, 18, 28, true}));
    EXPECT_DOUBLE_EQ(settings.boardTileWidth(), 196);
    EXPECT_EQ(pane->appliesTo()->itemText(0), QStringLiteral("Studio (own values)"));
    EXPECT_TRUE(pane->backToDefault()->isVisible());

    // Going back removes the display's entry instead of writing the default values into it, so the
    // display follows later changes of the default again.
    pane->backToDefault()->click();
    vorlune::test::SettingsFixture::settle();
    EXPECT_FALSE(settings.boardPerDisplay().contains(QStringLiteral("UUID-A")));
    EXPECT_EQ(pane->appliesTo()->currentText(), QStringLiteral("Studio"));
    EXPECT_EQ(pane->tileSize()->valueLabel()->text(), QStringLiteral("196 px"));

    // The default values change the global keys and leave a display's own values alone.
    settings.setBoardAppearance(QStringLiteral("UUID-B"), BoardAppearance{180, 24, 28, true});
    choose(*pane->appliesTo(), 2);
    // The slider counts from 13 in steps of one, so 7 gives 20. The second display keeps its own
    // 24.
    pane->nameSize()->slider()->setValue(7); // 13 + 7
    vorlune::test::SettingsFixture::settle();
    EXPECT_DOUBLE_EQ(settings.boardNameSize(), 20);
    EXPECT_DOUBLE_EQ(settings.boardAppearance(QStringLiteral("UUID-B")).nameSize, 24);
}

TEST(OnScreenPaneNotesTest, NotesOfDesktopsAwayAreCountedButNotThoseOfLinkedDesktops)
{
    const QList<Desktop> present{desktopWithKeys(QStringLiteral("link:1"), QStringLiteral("m:a")),
                                 desktopWithKeys(QStringLiteral("m:b"), QStringLiteral("m:b"))};
    // A note is away when its key is neither the key nor the space key of a present desktop. In
    // the last case "m:gone" and "link:9" match nothing and "m:b" does, which makes 2. The third
    // case matters for a linked desktop: its note may still lie under the key it had before, here
    // "m:a", and must not count.
    const struct {
        const char *name;
        QStringList keys;
        int away;
    } cases[] = {
        {"none", {}, 0},
        {"present by key", {QStringLiteral("m:b"), QStringLiteral("link:1")}, 0},
        {"own key of a linked desktop", {QStringLiteral("m:a")}, 0},
        {"away", {QStringLiteral("m:gone"), QStringLiteral("link:9"), QStringLiteral("m:b")}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(orphanedNoteCount(c.keys, present), c.away);
    }
    // One note and several notes take different wording in the first half of the sentence.
    EXPECT_EQ(orphanedNotesText(1),
              QStringLiteral("1 note belongs to desktops that are not present right now. They are kept."));
    EXPECT_EQ(orphanedNotesText(3),
              QStringLiteral("3 notes belong to desktops that are not present right now. They are kept."));
}

TEST_F(OnScreenPaneTest, NamesInTheWindowManagerAreOnAndTheirNamedOnlySwitchFollows)
{
    auto pane = makePane();
    EXPECT_TRUE(pane->windowManagerNames()->isChecked());
    EXPECT_TRUE(pane->windowManagerNamesNamedOnly()->isChecked());
    EXPECT_TRUE(pane->windowManagerNamesNamedOnly()->isVisible());

    // Clicked while the main switch is still on, because this one disappears when the names are
    // turned off.
    pane->windowManagerNamesNamedOnly()->click();
    vorlune::test::SettingsFixture::settle();
    EXPECT_FALSE(settings.overviewLabelsNamedOnly());
    pane->windowManagerNames()->click();
    vorlune::test::SettingsFixture::settle();
    EXPECT_FALSE(settings.overviewLabels());
    EXPECT_FALSE(pane->windowManagerNamesNamedOnly()->isVisible());
}

TEST_F(OnScreenPaneTest, AppIconsAppNamesAndWindowPreviewsAreEditedHere)
{
    auto pane = makePane();
    EXPECT_EQ(pane->appIconSize()->valueLabel()->text(), QStringLiteral("28 px"));
    EXPECT_TRUE(pane->appNames()->isChecked());
    EXPECT_FALSE(pane->windowPreviews()->isChecked());
    EXPECT_FALSE(pane->picturesProblem()->isVisible());
    // The sample tile has a preview even with window pictures off, just without a thumbnail. The
    // ASSERT guards the access that follows.
    ASSERT_TRUE(pane->tilePreview()->look().preview);
    EXPECT_TRUE(pane->tilePreview()->look().preview->thumbnail.isNull());

    // "App icon size" moves in steps of 2 from 16 px to 44 px.
    QSlider *icons = pane->appIconSize()->slider();
    icons->setValue(icons->maximum());
    EXPECT_DOUBLE_EQ(settings.boardAppIconSize(), 44);
    // One step above the minimum: 16 + 2 = 18 px.
    icons->setValue(icons->minimum() + 1);
    EXPECT_DOUBLE_EQ(settings.boardAppIconSize(), 18);
    vorlune::test::SettingsFixture::settle();
    EXPECT_DOUBLE_EQ(pane->tilePreview()->look().appIconSize, 18); // the sample tile follows
    pane->appNames()->click();
    vorlune::test::SettingsFixture::settle();
    EXPECT_FALSE(settings.boardShowAppNames());
    EXPECT_FALSE(pane->tilePreview()->look().showAppNames);

    pane->windowPreviews()->click();
    vorlune::test::SettingsFixture::settle();
    EXPECT_TRUE(settings.windowPreviews());
    EXPECT_FALSE(pane->picturesProblem()->isVisible()); // pictures can be had here
    EXPECT_FALSE(pane->tilePreview()->look().preview->thumbnail.isNull()); // the sample shows window shapes

    // Without the Composite extension the switch stays on and the pane says why.
    probe.windowCapture = false;
    // Previews are already on, so setting them on again would change nothing. Off and on gives the
    // pane a change to react to, and it then finds that windows cannot be captured.
    settings.setWindowPreviews(false);
    settings.setWindowPreviews(true);
    vorlune::test::SettingsFixture::settle();
    EXPECT_TRUE(pane->picturesProblem()->isVisible());
    EXPECT_TRUE(pane->picturesProblem()->text().contains(QStringLiteral("Composite")));
    // This click turns the previews off, and the explanation goes with them although capture is
    // still not available.
    pane->windowPreviews()->click();
    vorlune::test::SettingsFixture::settle();
    EXPECT_FALSE(pane->picturesProblem()->isVisible());
}
