#include "core/voice/PhoneticLexicon.h"

#include <gtest/gtest.h>

namespace vorlune {
namespace {

TEST(PhoneticLexiconTest, GivesRecogniserPhonesWithoutStress)
{
    EXPECT_EQ(PhoneticLexicon::pronounce("zork"), "Z AO R K");
    // The synthesiser's schwa becomes the recogniser's AH.
    EXPECT_TRUE(PhoneticLexicon::pronounce("about").startsWith("AH "));
    EXPECT_EQ(PhoneticLexicon::pronounce(""), "");
}

} // namespace
} // namespace vorlune
