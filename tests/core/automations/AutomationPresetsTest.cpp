#include "core/automations/AutomationPresets.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace vorlune;
using A = AutomationAction;

TEST(AutomationPresetsTest, BuildsFocusMeetingAndBreakForTheDesktop)
{
    const QList<Automation> presets = AutomationPresets::all("desk-1");
    ASSERT_EQ(presets.size(), 3);
    const QList<Automation> expected{
        {"", "desk-1", "Focus", "moon.fill", AutomationTrigger::onEnter, true,
         {A::runShortcut("Set Focus"), A::session(A::SessionOp::start, "Focus")}},
        {"", "desk-1", "Meeting", "video.fill", AutomationTrigger::onClick, true,
         {A::openApp("us.zoom.xos", "Zoom"), A::openApp("com.apple.Notes", "Notes")}},
        {"", "desk-1", "Break", "cup.and.saucer.fill", AutomationTrigger::onClick, true, {A::pomodoro(25, 5)}},
    };
    for (qsizetype i = 0; i < 3; ++i) {
        Automation withoutId = presets[i];
        withoutId.id.clear();
        EXPECT_EQ(withoutId, expected[i]);
    }
}

TEST(AutomationPresetsTest, EveryCallGivesFreshUpperCaseUuids)
{
    const QRegularExpression uuid("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    QSet<QString> ids;
    for (const QList<Automation> &call : {AutomationPresets::all(""), AutomationPresets::all("")}) {
        for (const Automation &automation : call) {
            EXPECT_TRUE(uuid.match(automation.id).hasMatch()) << automation.id.toStdString();
            EXPECT_EQ(automation.spaceKey, "");
            ids.insert(automation.id);
        }
    }
    EXPECT_EQ(ids.size(), 6);
}
