/*
 * Checks how named shortcuts are stored, grabbed and run. GlobalShortcuts keeps combinations in
 * AppSettings and takes them from a KeyGrabber, whose pressed signal leads back to the handler
 * registered for the name. A name with a handler listens once it also has a combination that the
 * grabber accepts. The grabber here is a pair of lists in memory, so a test makes a key press by
 * emitting pressed itself.
 */
#include "Vorlune/state/AppSettings.h"
#include "Vorlune/input/GlobalShortcuts.h"
#include "Vorlune/state/ShortcutNames.h"
#include "core/common/KeyGrabber.h"

#include <QTemporaryDir>
#include <X11/keysym.h>
#include <gtest/gtest.h>

using namespace vorlune;
using namespace vorlune::app;

namespace {

// Stands in for the system's key grabs. A combination listed in taken is refused with the refusal
// text; others are added to grabbed without a check for duplicates. release() removes one entry,
// so a combination grabbed twice needs two releases before it is gone.
class FakeKeyGrabber : public KeyGrabber {
public:
    std::expected<void, QString> grab(KeyCombination combination) override
    {
        if (taken.contains(combination))
            return std::unexpected(refusal);
        grabbed.append(combination);
        return {};
    }
    void release(KeyCombination combination) override { grabbed.removeOne(combination); }

    QList<KeyCombination> grabbed;
    QList<KeyCombination> taken;
    QString refusal = QStringLiteral("another program holds it");
};

const KeyCombination altSpace{XK_space, modifier::option};
const KeyCombination ctrlAltSpace{XK_space, modifier::control | modifier::option};
const KeyCombination altOne{XK_1, modifier::option};
const KeyCombination ctrlF5{XK_F5, modifier::control};

class GlobalShortcutsTest : public ::testing::Test {
protected:
    // The members are built in this order: path needs dir, and settings needs path. The folder is
    // removed with the fixture.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("preferences.json"));
    AppSettings settings{path};
    FakeKeyGrabber grabber;
};

} // namespace

TEST_F(GlobalShortcutsTest, FixedNamesStartWithTheirDefaultsAndKeepTheUsersChoice)
{
    {
        GlobalShortcuts shortcuts(settings, &grabber);
        for (const QString &name : ShortcutName::fixed())
            shortcuts.makeName(name, ShortcutName::defaultCombination(name));
        EXPECT_EQ(shortcuts.combination(ShortcutName::voiceListen), ctrlAltSpace);
        EXPECT_EQ(shortcuts.combination(ShortcutName::quickSwitcher), altOne);
        EXPECT_EQ(shortcuts.combination(ShortcutName::notesToggleDock),
                  (KeyCombination{XK_w, modifier::shift | modifier::command}));
        EXPECT_EQ(shortcuts.combination(ShortcutName::jumpBack), std::nullopt);
        shortcuts.setCombination(ShortcutName::quickSwitcher, ctrlF5);
        shortcuts.setCombination(ShortcutName::voiceListen, std::nullopt);
        // Writes the choices out before this block ends, as the second half reads the same file
        // through a new AppSettings and has to find them there.
        settings.sync();
    }
    AppSettings later(path);
    GlobalShortcuts shortcuts(later, &grabber);
    for (const QString &name : ShortcutName::fixed())
        shortcuts.makeName(name, ShortcutName::defaultCombination(name));
    EXPECT_EQ(shortcuts.combination(ShortcutName::quickSwitcher), ctrlF5);
    // A cleared shortcut is remembered as cleared. Without that, makeName() would bring back the
    // Ctrl+Alt+Space default, as it does for a name that was never set.
    EXPECT_EQ(shortcuts.combination(ShortcutName::voiceListen), std::nullopt);

    // Reset drops the user's choice and goes back to the default handed to makeName().
    shortcuts.reset({ShortcutName::quickSwitcher, ShortcutName::voiceListen});
    EXPECT_EQ(shortcuts.combination(ShortcutName::quickSwitcher), altOne);
    EXPECT_EQ(shortcuts.combination(ShortcutName::voiceListen), ctrlAltSpace);
}

TEST_F(GlobalShortcutsTest, HandlersRunForTheirCombinationAndFollowChanges)
{
    GlobalShortcuts shortcuts(settings, &grabber);
    const QString name = desktopShortcutName(QStringLiteral("4F1A-UUID"));
    EXPECT_EQ(name, QStringLiteral("desktop.4F1A-UUID"));
    int pressed = 0;
    shortcuts.onKeyDown(name, [&] { ++pressed; });
    EXPECT_FALSE(shortcuts.isListening(name));
    shortcuts.setCombination(name, ctrlF5);
    EXPECT_TRUE(shortcuts.isListening(name));
    EXPECT_EQ(grabber.grabbed, QList<KeyCombination>{ctrlF5});
    emit grabber.pressed(ctrlF5);
    emit grabber.pressed(altOne);
    EXPECT_EQ(pressed, 1);

    // Disabling gives up the grab but keeps the stored combination, so enabling needs no new
    // value. The press emitted below still reaches GlobalShortcuts, which has to ignore it.
    shortcuts.disable({name});
    EXPECT_TRUE(grabber.grabbed.isEmpty());
    emit grabber.pressed(ctrlF5);
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(shortcuts.combination(name), ctrlF5);
    shortcuts.enable({name});
    emit grabber.pressed(ctrlF5);
    EXPECT_EQ(pressed, 2);

    // This name was never given a default, so reset leaves it with no combination.
    shortcuts.reset({name});
    EXPECT_EQ(shortcuts.combination(name), std::nullopt);
    EXPECT_FALSE(shortcuts.isListening(name));
    EXPECT_TRUE(grabber.grabbed.isEmpty());
}

TEST_F(GlobalShortcutsTest, ATakenCombinationIsLoggedAndTheOthersKeepWorking)
{
    grabber.taken = {altSpace};
    GlobalShortcuts shortcuts(settings, &grabber);
    shortcuts.makeName(ShortcutName::voiceListen, altSpace);
    shortcuts.makeName(ShortcutName::quickSwitcher, altOne);
    int board = 0;
    shortcuts.onKeyDown(ShortcutName::voiceListen, [] {});
    shortcuts.onKeyDown(ShortcutName::quickSwitcher, [&] { ++board; });
    EXPECT_FALSE(shortcuts.isListening(ShortcutName::voiceListen));
    EXPECT_EQ(shortcuts.unavailableReason(ShortcutName::voiceListen), grabber.refusal);
    EXPECT_EQ(shortcuts.shownDescription(ShortcutName::voiceListen), QStringLiteral("Alt+Space (unavailable)"));
    EXPECT_EQ(shortcuts.unavailableReason(ShortcutName::quickSwitcher), std::nullopt);
    EXPECT_EQ(shortcuts.shownDescription(ShortcutName::quickSwitcher), QStringLiteral("Alt+1"));
    emit grabber.pressed(altOne);
    EXPECT_EQ(board, 1);

    int changes = 0;
    QObject::connect(&shortcuts, &GlobalShortcuts::availabilityChanged, [&] { ++changes; });
    // Moves the name from a refused combination to a free one, which counts as one change of
    // availability.
    shortcuts.setCombination(ShortcutName::voiceListen, ctrlAltSpace);
    EXPECT_TRUE(shortcuts.isListening(ShortcutName::voiceListen));
    EXPECT_EQ(shortcuts.unavailableReason(ShortcutName::voiceListen), std::nullopt);
    EXPECT_EQ(changes, 1);
}

TEST_F(GlobalShortcutsTest, CombinationsAreDescribedWithLinuxModifierNames)
{
    EXPECT_EQ(GlobalShortcuts::description(altSpace), QStringLiteral("Alt+Space"));
    EXPECT_EQ(GlobalShortcuts::description(KeyCombination{XK_w, modifier::shift | modifier::command}),
              QStringLiteral("Shift+Super+W"));
    EXPECT_EQ(GlobalShortcuts::description(ctrlF5), QStringLiteral("Ctrl+F5"));
    // A linked desktop's key keeps its own prefix after the added one, as in desktop.link:b.
    EXPECT_EQ(desktopShortcutNames({QStringLiteral("a"), QStringLiteral("link:b")}),
              (QStringList{QStringLiteral("desktop.a"), QStringLiteral("desktop.link:b")}));
}
