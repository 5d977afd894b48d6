#include "core/voice/SpeechLibraries.h"

#include "core/common/LoadableModule.h"
#include "core/voice/AlsaMessages.h"

namespace vorlune {

namespace {

const SpeechLibraries *load()
{
    using Entry = const SpeechLibraries *(*)();
    // Kept for the life of the program: decoders and devices outlive any one user.
    const auto entry = reinterpret_cast<Entry>(
        modules::entry("libvorlune-speech.so", "vorlune_speech_libraries", VORLUNE_SPEECH_MODULE_DIR));
    const SpeechLibraries *libraries = entry ? entry() : nullptr;
    if (libraries)
        AlsaMessages::install(*libraries);
    return libraries;
}

} // namespace

const SpeechLibraries *SpeechLibraries::get()
{
    static const SpeechLibraries *const libraries = load();
    return libraries;
}

} // namespace vorlune
