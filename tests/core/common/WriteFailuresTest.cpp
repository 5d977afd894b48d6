#include "core/common/WriteFailures.h"

#include <gtest/gtest.h>

using namespace vorlune;

TEST(WriteFailuresTest, EachFileIsToldOnceAndAgainOnlyAfterAWriteSucceeded)
{
    WriteFailures failures;
    QStringList told;
    failures.tell = [&](const QString &path, const QString &reason) { told << path + u'|' + reason; };
    failures.report("/data/desktops.json", "No space left on device");
    failures.report("/data/desktops.json", "No space left on device");
    failures.report("/config/preferences.json", "Read-only file system");
    EXPECT_TRUE(failures.isFailing("/data/desktops.json"));
    failures.report("/data/desktops.json", {});
    EXPECT_FALSE(failures.isFailing("/data/desktops.json"));
    failures.report("/data/desktops.json", "Input/output error");
    EXPECT_EQ(told, (QStringList{"/data/desktops.json|No space left on device",
                                 "/config/preferences.json|Read-only file system",
                                 "/data/desktops.json|Input/output error"}));
}
