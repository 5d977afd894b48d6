#pragma once

#include <filesystem>
#include <vector>

namespace vorlune::modules {

// Parts the program loads the first time a feature needs them, so a start does not
// wait for their libraries. A module is looked for beside the program, in its
// installed library folder, then in `buildFolder`; never in the working folder nor
// along the library path, where anyone could leave one.
std::vector<std::filesystem::path> folders(const char *buildFolder);

// The address of `symbol` in the first module named `name` that loads and has it,
// or null. A module that loads stays for the life of the program.
void *entry(const char *name, const char *symbol, const char *buildFolder);

} // namespace vorlune::modules
