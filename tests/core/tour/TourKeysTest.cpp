/*
 * Checks the default tour shortcuts and how a written shortcut is split into key names.
 */
#include "core/tour/TourKeys.h"

#include <gtest/gtest.h>

using namespace vorlune;

TEST(TourKeysTest, StandardKeysAreCtrlAltForTheBoardAltSpaceForListeningAndAltToCarry)
{
    const TourKeys &keys = TourKeys::standard();
    EXPECT_EQ(keys.boardChord, (QStringList{"Ctrl", "Alt"}));
    EXPECT_FALSE(keys.boardChordIsDoubleTap);
    EXPECT_EQ(keys.voice, (QStringList{"Alt", "Space"}));
    EXPECT_EQ(keys.dragModifier, "Alt");
    // Compares addresses: each call returns the same object, so callers may keep the reference.
    EXPECT_EQ(&TourKeys::standard(), &keys);
}

TEST(TourKeysTest, KeyNamesAreThePartsOfADescriptionInOrder)
{
    // Plus signs separate names and surrounding spaces are dropped, but a plus where a name is due
    // is itself the key: "Ctrl++" gives Ctrl and +. An empty description gives no names.
    const QList<std::pair<QString, QStringList>> table{
        {"", {}},
        {"Alt", {"Alt"}},
        {"Ctrl+Alt+Return", {"Ctrl", "Alt", "Return"}},
        {"Alt+1", {"Alt", "1"}},
        {"Shift+Super+W", {"Shift", "Super", "W"}},
        {" Alt + K ", {"Alt", "K"}},
        {"Ctrl++", {"Ctrl", "+"}},
        {"+", {"+"}},
        {"Alt+F5", {"Alt", "F5"}},
    };
    for (const auto &[description, names] : table) {
        SCOPED_TRACE(description.toStdString());
        EXPECT_EQ(TourKeys::keyNames(description), names);
    }
}
