/*
 * Checks the three preset automations made for a desktop: their exact contents when a browser, a
 * text editor and a terminal are known, what is left of them when none is, and the form of their
 * ids. The desktop key given to the call comes back as each automation's spaceKey. Ids are new on
 * every call, so whole automations are compared with the id blanked, and one test looks at the ids
 * alone.
 */
#include "core/automations/AutomationPresets.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace vorlune;
using A = AutomationAction;

namespace {

DesktopEntry entry(const QString &id, const QString &name)
{
    DesktopEntry made;
    made.id = id;
    made.name = name;
    made.type = QStringLiteral("Application");
    made.exec = id;
    return made;
}

Automation withoutId(Automation automation)
{
    automation.id.clear();
    return automation;
}

} // namespace

TEST(AutomationPresetsTest, BuildsFocusMeetingAndBreakWithThisComputersApplications)
{
    // The order matters: Focus opens the third entry, Meeting the first two.
    const DefaultApplications apps{entry("firefox-esr", "Firefox ESR"), entry("org.xfce.mousepad", "Mousepad"),
                                   entry("xterm", "XTerm")};
    const QList<AutomationPresets::Preset> presets = AutomationPresets::forDesktop("desk-1", apps);
    ASSERT_EQ(presets.size(), 3);
    const QList<Automation> expected{
        {"", "desk-1", "Focus", "moon.fill", AutomationTrigger::onEnter, true,
         {A::openApp("xterm", "XTerm"), A::session(A::SessionOp::start, "Focus")}},
        {"", "desk-1", "Meeting", "video.fill", AutomationTrigger::onClick, true,
         {A::openApp("firefox-esr", "Firefox ESR"), A::openApp("org.xfce.mousepad", "Mousepad")}},
        {"", "desk-1", "Break", "cup.and.saucer.fill", AutomationTrigger::onClick, true, {A::pomodoro(25, 5)}},
    };
    for (qsizetype i = 0; i < 3; ++i) {
        EXPECT_EQ(withoutId(presets[i].automation), expected[i]);
        EXPECT_TRUE(presets[i].missing.isEmpty());
    }
}

TEST(AutomationPresetsTest, AMissingApplicationIsLeftOutAndNamesWhatToInstall)
{
    const QList<AutomationPresets::Preset> presets = AutomationPresets::forDesktop("desk-1", DefaultApplications{});
    // Only the action that needs the terminal is dropped; starting the session stays, so one
    // action is left of two.
    EXPECT_EQ(presets[0].automation.actions, (QList<AutomationAction>{A::session(A::SessionOp::start, "Focus")}));
    EXPECT_EQ(presets[0].missing,
              QStringList{"No terminal was found on this computer. Install one (for example the xterm package), "
                          "then add \u201CFocus\u201D again."});
    EXPECT_TRUE(presets[1].automation.actions.isEmpty());
    EXPECT_EQ(presets[1].missing.size(), 2);
    EXPECT_TRUE(presets[1].missing[0].startsWith("No web browser was found"));
    EXPECT_TRUE(presets[1].missing[1].contains("mousepad"));
    // Break opens no application, so nothing can be missing from it.
    EXPECT_TRUE(presets[2].missing.isEmpty());
}

TEST(AutomationPresetsTest, EveryCallGivesFreshUpperCaseUuids)
{
    const QRegularExpression uuid("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    QSet<QString> ids;
    for (const QList<Automation> &call : {AutomationPresets::all(""), AutomationPresets::all("")}) {
        ASSERT_EQ(call.size(), 3);
        for (const Automation &automation : call) {
            EXPECT_TRUE(uuid.match(automation.id).hasMatch()) << automation.id.toStdString();
            EXPECT_EQ(automation.spaceKey, "");
            ids.insert(automation.id);
        }
    }
    // Two calls of three automations each: an id repeated within a call or between the calls would
    // collapse in the set and give fewer than six.
    EXPECT_EQ(ids.size(), 6);
}
