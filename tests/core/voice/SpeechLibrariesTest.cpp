/*
 * Checks that the speech libraries are loaded into one shared table, by calling a function each of
 * ALSA, PocketSphinx and Flite through it.
 */
#include "core/voice/SpeechLibraries.h"

#include <gtest/gtest.h>

namespace vorlune {
namespace {

TEST(SpeechLibrariesTest, TheModuleIsLoadedOnceAndReachesEachLibrary)
{
    const SpeechLibraries *libraries = SpeechLibraries::get();
    ASSERT_NE(libraries, nullptr);
    EXPECT_EQ(SpeechLibraries::get(), libraries);
    EXPECT_STREQ(libraries->snd_strerror(0), "Success");
    EXPECT_NE(libraries->ps_args(), nullptr);
    EXPECT_NE(libraries->cmu_lex_init(), nullptr);
}

} // namespace
} // namespace vorlune
