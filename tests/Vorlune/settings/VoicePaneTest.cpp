/*
 * Checks the voice pane against a model folder and a probe that the tests control, so the result
 * does not depend on the speech models or microphone of the machine. Each test lays out files and
 * probe answers first and then calls makePane(). The pane is read through its language picker, its
 * readiness line and its permission rows, and a counter records calls to its listening callback.
 */
#include "Vorlune/settings/SettingsTestSupport.h"

#include "Vorlune/settings/VoicePane.h"
#include "Vorlune/input/ShortcutRecorder.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>

using namespace vorlune;
using namespace vorlune::app;

namespace {

class VoicePaneTest : public vorlune::test::SettingsFixture {
protected:
    // Only names the folder; until installEnglishModel() runs it does not exist, which stands for
    // a machine without models.
    VoicePaneTest() { modelRoot = dir.filePath(QStringLiteral("models")); }

    // Creates en-us/en-us/mdef and en-us/cmudict-en-us.dict under the model root. Both stay empty,
    // so the pane can go only by their presence. A failed ASSERT here leaves this helper, not the
    // calling test.
    void installEnglishModel()
    {
        const QString folder = modelRoot + QStringLiteral("/en-us");
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/en-us")));
        for (const QString &file : {folder + QStringLiteral("/en-us/mdef"), folder + QStringLiteral("/cmudict-en-us.dict")}) {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        }
    }

    // The callback captures the fixture, so the pane must not outlive it; the tests hold it in a
    // local variable.
    std::unique_ptr<VoicePane> makePane(bool windowManagerSupported = true)
    {
        VoicePane::Services services;
        services.shortcuts = &shortcuts;
        services.permissions = &permissions;
        services.tryListening = [this] { ++listens; };
        services.windowManagerSupported = windowManagerSupported;
        services.modelRoot = modelRoot;
        auto pane = std::make_unique<VoicePane>(settings, std::move(services));
        pane->show();
        return pane;
    }

    QString modelRoot;
    int listens = 0;
};

using vorlune::test::choose;

} // namespace

TEST_F(VoicePaneTest, AnInstalledModelIsOfferedAndItsChoiceIsStoredOrRemoved)
{
    installEnglishModel();
    probe.audioInput = true;
    probe.speechModel = true;
    auto pane = makePane();
    ASSERT_EQ(pane->language()->count(), 2);
    EXPECT_TRUE(pane->language()->itemText(0).startsWith(QStringLiteral("Automatic: ")));
    EXPECT_EQ(pane->language()->currentIndex(), 0);
    EXPECT_EQ(pane->readiness()->titleLabel()->text(), QStringLiteral("On-device recognition is ready."));
    EXPECT_TRUE(pane->microphoneRow()->isGranted());
    EXPECT_TRUE(pane->speechModelRow()->isGranted());
    EXPECT_EQ(pane->readiness()->actionButton(), nullptr);

    choose(*pane->language(), 1);
    EXPECT_EQ(settings.speechLocaleID(), std::optional<QString>(QStringLiteral("en-US")));
    // Entry 0, the automatic one, is stored by removing the key, not by writing a value, so the
    // preference counts as unset again.
    choose(*pane->language(), 0);
    EXPECT_FALSE(settings.contains(prefkey::speechLocaleID));
}

TEST_F(VoicePaneTest, WhatIsMissingIsNamedWithWhatToInstallAndNoSettingsButton)
{
    probe.audioInput = false;
    probe.speechModel = false;
    auto pane = makePane();
    EXPECT_EQ(pane->language()->count(), 1);
    EXPECT_TRUE(pane->readiness()->titleLabel()->text().endsWith(
        QStringLiteral("is not installed. Install the pocketsphinx-en-us package.")));
    EXPECT_FALSE(pane->microphoneRow()->isGranted());
    ASSERT_NE(pane->speechModelRow()->detailLabel(), nullptr);
    EXPECT_EQ(pane->speechModelRow()->detailLabel()->text(), QStringLiteral("Install the pocketsphinx-en-us package."));
    EXPECT_EQ(pane->microphoneRow()->actionButton(), nullptr);

    // A stored language without a model selects nothing.
    settings.setSpeechLocaleID(QStringLiteral("de-DE"));
    vorlune::test::SettingsFixture::settle();
    // The new pane is built before the assignment destroys the old one, so for a moment both
    // follow the same settings.
    pane = makePane();
    EXPECT_EQ(pane->language()->currentIndex(), -1);
    EXPECT_TRUE(pane->readiness()->titleLabel()->text().startsWith(QStringLiteral("Speech recognition is unavailable for ")));
}

TEST_F(VoicePaneTest, TryItNowListensAndTheShortcutIsRecordedHere)
{
    installEnglishModel();
    // The model is installed here, so the readiness line cannot be about a missing one and has to
    // name the window manager.
    auto pane = makePane(/*windowManagerSupported=*/false);
    EXPECT_EQ(pane->readiness()->titleLabel()->text(),
              QStringLiteral("This window manager does not expose the desktop APIs Vorlune needs."));
    // Each click calls the callback once, even with the window manager reported as unsupported.
    pane->tryItNow()->click();
    pane->tryItNow()->click();
    EXPECT_EQ(listens, 2);
    ASSERT_NE(pane->listenRecorder(), nullptr);
    EXPECT_EQ(pane->listenRecorder()->name(), ShortcutName::voiceListen);
}
