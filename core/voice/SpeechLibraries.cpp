#include "core/voice/SpeechLibraries.h"

#include <dlfcn.h>
#include <filesystem>
#include <system_error>
#include <vector>

namespace vorlune {

namespace {

constexpr const char *moduleName = "libvorlune-speech.so";

// Beside the program, in its installed library folder, then where it was built.
std::vector<std::filesystem::path> moduleFolders()
{
    std::vector<std::filesystem::path> folders;
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        folders.push_back(program.parent_path());
        folders.push_back(program.parent_path().parent_path() / "lib" / "vorlune");
    }
    folders.emplace_back(VORLUNE_SPEECH_MODULE_DIR);
    return folders;
}

const SpeechLibraries *load()
{
    using Entry = const SpeechLibraries *(*)();
    for (const std::filesystem::path &folder : moduleFolders()) {
        const std::filesystem::path path = folder / moduleName;
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error))
            continue;
        // Kept for the life of the program: decoders and devices outlive any one user.
        void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module)
            continue;
        if (const auto entry = reinterpret_cast<Entry>(dlsym(module, "vorlune_speech_libraries")))
            return entry();
        dlclose(module);
    }
    return nullptr;
}

} // namespace

const SpeechLibraries *SpeechLibraries::get()
{
    static const SpeechLibraries *const libraries = load();
    return libraries;
}

} // namespace vorlune
