/*
 * Checks that a set of modifier bits turns into key names in one fixed order, whichever order the
 * bits were combined in.
 */
#include "core/common/KeyNames.h"

#include "core/common/ModifierFlags.h"

#include <gtest/gtest.h>
#include <utility>

using namespace vorlune;

TEST(KeyNamesTest, ModifiersAreNamedInCtrlAltShiftSuperFnOrderWhateverTheOtherBits)
{
    // The last row sets bits yet expects no names: bits that stand for no modifier are ignored.
    const std::pair<quint32, QStringList> table[] = {
        {0, {}},
        {modifier::option, {"Alt"}},
        {modifier::command | modifier::shift, {"Shift", "Super"}},
        {modifier::function | modifier::option | modifier::control, {"Ctrl", "Alt", "Fn"}},
        {modifier::significant, {"Ctrl", "Alt", "Shift", "Super", "Fn"}},
        {0x1FFFF, {}},
    };
    for (const auto &[flags, names] : table) {
        SCOPED_TRACE(flags);
        EXPECT_EQ(KeyNames::ofModifiers(flags), names);
    }
}
