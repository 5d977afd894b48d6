/*
 * Checks how key combinations are kept by shortcut name in a settings file. One test writes
 * through one AppSettings and reads through a second on the same path, as a restart would; the
 * other carries a desktop's combination over to the key of a link.
 */
#include "Vorlune/state/AppSettings.h"
#include "Vorlune/state/ShortcutNames.h"
#include "Vorlune/state/StoredShortcuts.h"

#include <QTemporaryDir>
#include <X11/keysym.h>
#include <gtest/gtest.h>

using namespace vorlune;
using namespace vorlune::app;

namespace {

class StoredShortcutsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("preferences.json"));
    // Declared after dir and path because it opens a file inside that folder, and so destroyed
    // before the folder is removed.
    AppSettings settings{path};
    const KeyCombination storedCtrlF5{XK_F5, modifier::control};
    const KeyCombination storedAltOne{XK_1, modifier::option};
};

} // namespace

TEST_F(StoredShortcutsTest, ACombinationAndAClearedNameSurviveARestart)
{
    StoredShortcuts::store(settings, ShortcutName::quickSwitcher, storedCtrlF5);
    StoredShortcuts::store(settings, ShortcutName::voiceListen, std::nullopt);
    // The second AppSettings reads the file, so pending changes have to be written out first.
    settings.sync();

    AppSettings later(path);
    EXPECT_EQ(StoredShortcuts::combination(later, ShortcutName::quickSwitcher), storedCtrlF5);
    EXPECT_EQ(StoredShortcuts::combination(later, ShortcutName::voiceListen), std::nullopt);
    // A cleared name keeps an entry in the file, which tells it apart from a name that was never
    // stored.
    EXPECT_TRUE(later.contains(StoredShortcuts::storageKey(ShortcutName::voiceListen)));
    EXPECT_EQ(StoredShortcuts::nameForStorageKey(StoredShortcuts::storageKey(ShortcutName::voiceListen)),
              ShortcutName::voiceListen);
    EXPECT_EQ(StoredShortcuts::nameForStorageKey(QStringLiteral("switching.instant")), std::nullopt);
}

TEST_F(StoredShortcutsTest, LinkingCarriesADesktopsCombinationToTheLinkKey)
{
    StoredShortcuts::store(settings, desktopShortcutName(QStringLiteral("A")), storedCtrlF5);
    StoredShortcuts::moveDesktopShortcut(settings, QStringLiteral("A"), QStringLiteral("link:1a2b3c4d"));
    EXPECT_EQ(StoredShortcuts::combination(settings, QStringLiteral("desktop.link:1a2b3c4d")), storedCtrlF5);
    // The desktop's own key keeps its combination; the link gets a copy.
    EXPECT_EQ(StoredShortcuts::combination(settings, QStringLiteral("desktop.A")), storedCtrlF5);

    StoredShortcuts::store(settings, desktopShortcutName(QStringLiteral("B")), storedAltOne);
    StoredShortcuts::moveDesktopShortcut(settings, QStringLiteral("B"), QStringLiteral("link:1a2b3c4d"));
    // The link key was already taken by A's Ctrl+F5, so B's Alt+1 does not replace it.
    EXPECT_EQ(StoredShortcuts::combination(settings, QStringLiteral("desktop.link:1a2b3c4d")), storedCtrlF5);

    StoredShortcuts::moveDesktopShortcut(settings, QStringLiteral("none"), QStringLiteral("link:ffff0000"));
    EXPECT_EQ(StoredShortcuts::combination(settings, QStringLiteral("desktop.link:ffff0000")), std::nullopt);
}
