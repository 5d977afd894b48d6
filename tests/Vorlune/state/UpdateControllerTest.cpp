/*
 * Checks an UpdateController that has no updater: its menu action exists but is disabled, carries
 * the reason as its tooltip, and triggering it does nothing harmful.
 */
#include "Vorlune/state/UpdateController.h"

#include <QAction>
#include <gtest/gtest.h>

using namespace vorlune::app;

TEST(UpdateControllerTest, WithoutAnUpdaterTheCheckStaysDisabledAndSaysWhy)
{
    UpdateController updates;
    EXPECT_FALSE(updates.canCheckForUpdates());
    QObject owner;
    QAction *check = updates.makeCheckAction(&owner);
    EXPECT_EQ(check->text(), QStringLiteral("Check for Updates…"));
    EXPECT_FALSE(check->isEnabled());
    EXPECT_FALSE(updates.validateMenuItem(check));
    EXPECT_EQ(check->toolTip(), UpdateController::unavailableReason());
    check->trigger(); // harmless
    EXPECT_FALSE(updates.automaticallyChecksForUpdates());

    // Validation turns down only the update check; an unrelated action stays enabled.
    QAction other(QStringLiteral("Settings…"), &owner);
    EXPECT_TRUE(updates.validateMenuItem(&other));
}
