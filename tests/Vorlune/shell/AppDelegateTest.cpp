/*
 * Checks the alert text for a failed write: a fixed headline, then an informative text that opens
 * with the file's path followed by the reason passed in.
 */
#include "Vorlune/shell/AppDelegate.h"

#include <gtest/gtest.h>

using namespace vorlune::app;

TEST(AppDelegateTest, AFailedWriteIsToldWithItsFileAndWhy)
{
    const QString path = QStringLiteral("/home/ada/.local/share/Vorlune/automations.json");
    const Alert alert = AppDelegate::writeFailureAlert(path, QStringLiteral("No space left on device"));
    EXPECT_EQ(alert.message, QStringLiteral("A change could not be saved"));
    EXPECT_TRUE(alert.informativeText.startsWith(path + QStringLiteral(" could not be written: No space left on device.")))
        << alert.informativeText.toStdString();
}
