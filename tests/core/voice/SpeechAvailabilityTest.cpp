/*
 * Checks which language speech input uses and whether it can be recognised, against model
 * directories made for the test. The choice of a locale comes first, then the check of its model
 * gives a state, and a state that prevents listening is turned into the speech error to show.
 */
#include "core/voice/SpeechAvailability.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vorlune {
namespace {

// Each test gets two fresh roots: one laid out as an installed US English model, one with nothing
// in it.
class SpeechAvailabilityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(root.filePath("en-us/en-us")));
        // Opening for writing creates the file and the temporary object closes it again. It stays
        // empty: its presence is enough for these tests.
        QFile(root.filePath("en-us/en-us/mdef")).open(QIODevice::WriteOnly);
        QFile(root.filePath("en-us/cmudict-en-us.dict")).open(QIODevice::WriteOnly);
    }
    QTemporaryDir root;
    QTemporaryDir empty;
};

TEST_F(SpeechAvailabilityTest, ChoosesPreferredThenInstalledCurrentThenUsEnglish)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    // A preferred locale wins even without a model: this root has none for German.
    EXPECT_EQ(SpeechAvailability::locale(german, british, root.path()), german);
    // British English counts as installed because the US model serves it.
    EXPECT_EQ(SpeechAvailability::locale(std::nullopt, british, root.path()), british);
    EXPECT_EQ(SpeechAvailability::locale(std::nullopt, german, root.path()).name(), "en_US");
    // Not installed: en-US all the same, unchecked.
    EXPECT_EQ(SpeechAvailability::locale(std::nullopt, british, empty.path()).name(), "en_US");
}

TEST_F(SpeechAvailabilityTest, ChecksTheModelOfTheLocale)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    const QString germanName = SpeechAvailability::languageName(german);
    EXPECT_TRUE(germanName.startsWith("Deutsch")) << germanName.toStdString();
    EXPECT_EQ(SpeechAvailability::check(german, true, root.path()),
        SpeechAvailability::State::recognizerUnavailable(germanName));
    EXPECT_EQ(SpeechAvailability::check(american, true, root.path()), SpeechAvailability::State::available());
    EXPECT_EQ(SpeechAvailability::check(american, true, empty.path()),
        SpeechAvailability::State::onDeviceUnavailable(SpeechAvailability::languageName(american)));
    // The model is there, but the false flag decides first.
    EXPECT_EQ(SpeechAvailability::check(american, false, root.path()), SpeechAvailability::State::unsupportedOS());
    EXPECT_EQ(SpeechAvailability::languageName(QLocale::c()), "C");
    EXPECT_EQ(SpeechAvailability::error(SpeechAvailability::State::onDeviceUnavailable("English")),
        SpeechError::onDeviceUnavailable("English"));
    // An available state has no error to tell.
    EXPECT_EQ(SpeechAvailability::error(SpeechAvailability::State::available()), std::nullopt);
}

} // namespace
} // namespace vorlune
