#include "core/voice/SpeechLibraries.h"

#include "core/common/LoadableModule.h"

namespace vorlune {

namespace {

const SpeechLibraries *load()
{
    using Entry = const SpeechLibraries *(*)();
    // Kept for the life of the program: decoders and devices outlive any one user.
    const auto entry = reinterpret_cast<Entry>(
        modules::entry("libvorlune-speech.so", "vorlune_speech_libraries", VORLUNE_SPEECH_MODULE_DIR));
    return entry ? entry() : nullptr;
}

} // namespace

const SpeechLibraries *SpeechLibraries::get()
{
    static const SpeechLibraries *const libraries = load();
    return libraries;
}

} // namespace vorlune
