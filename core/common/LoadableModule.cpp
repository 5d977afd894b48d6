/*
 * Finds a loadable module by file name in a few folders and returns the address of one symbol in
 * it, or null when no folder yields it.
 */
#include "core/common/LoadableModule.h"

#include <dlfcn.h>
#include <system_error>

namespace vorlune::modules {

std::vector<std::filesystem::path> folders(const char *buildFolder)
{
    std::vector<std::filesystem::path> found;
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    // A program in /usr/bin gives /usr/bin, then /usr/lib/vorlune.
    if (!error) {
        found.push_back(program.parent_path());
        found.push_back(program.parent_path().parent_path() / "lib" / "vorlune");
    }
    if (buildFolder && std::filesystem::path(buildFolder).is_absolute())
        found.emplace_back(buildFolder);
    return found;
}

void *entry(const char *name, const char *symbol, const char *buildFolder)
{
    for (const std::filesystem::path &folder : folders(buildFolder)) {
        const std::filesystem::path path = folder / name;
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error))
            continue;
        void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module)
            continue;
        // The module stays loaded on success, because the returned address points into it. One
        // without the symbol is closed and the search goes on.
        if (void *found = dlsym(module, symbol))
            return found;
        dlclose(module);
    }
    return nullptr;
}

} // namespace vorlune::modules
