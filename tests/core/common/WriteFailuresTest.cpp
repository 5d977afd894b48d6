/*
 * Feeds sequences of write outcomes to WriteFailures and records which of them it passes on. A
 * file's failure is told once and then held back, even when the reason is the same for another
 * file, until a write of that same file succeeds.
 */
#include "core/common/WriteFailures.h"

#include <gtest/gtest.h>

using namespace vorlune;

namespace {

const QString names = QStringLiteral("/data/desktops.json");
const QString preferences = QStringLiteral("/config/preferences.json");
const QString full = QStringLiteral("No space left on device");

// One write's outcome: `reason` is empty when it was written.
struct Outcome {
    QString path;
    QString reason;
};

} // namespace

TEST(WriteFailuresTest, EachFileIsToldOnceUntilOneOfItsWritesSucceeds)
{
    const struct {
        const char *name;
        // Must not be empty and must end with an outcome for `names`, because the final check
        // takes the last entry as that file's state.
        QList<Outcome> outcomes;
        QStringList told;
    } cases[] = {
        {"fail, fail, succeed, fail: told twice",
         {{names, full}, {names, full}, {names, {}}, {names, QStringLiteral("Input/output error")}},
         {names + u'|' + full, names + QStringLiteral("|Input/output error")}},
        {"another file written in between does not count",
         {{names, full}, {preferences, {}}, {names, full}},
         {names + u'|' + full}},
        {"each file is told of its own",
         {{names, full}, {preferences, full}, {preferences, full}, {names, full}},
         {names + u'|' + full, preferences + u'|' + full}},
        {"writes that succeed tell nothing", {{names, {}}, {names, {}}}, {}},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        // New for each case, as it remembers which files are failing.
        WriteFailures failures;
        QStringList told;
        // Set before the first report, and joins path and reason with a bar so that one list
        // comparison checks both, along with the order.
        failures.tell = [&](const QString &path, const QString &reason) { told << path + u'|' + reason; };
        for (const Outcome &outcome : entry.outcomes)
            failures.report(outcome.path, outcome.reason);
        EXPECT_EQ(told, entry.told);
        EXPECT_EQ(failures.isFailing(names), !entry.outcomes.back().reason.isEmpty());
    }
}
