// Replays each fuzz target's seed inputs through the sanitizer build, so every
// test run checks them without a fuzzing compiler. Usage: vorlune_fuzz_seeds
// <target> <folder of its seeds>.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

// The init function is weak: a target that defines none still links, and its address is null. The
// other one is required, or linking fails.
#define VORLUNE_FUZZ_TARGET(name)                                                                                      \
    extern "C" int name##_one(const uint8_t *data, size_t size);                                                     \
    extern "C" int name##_init(int *argc, char ***argv) __attribute__((weak));
VORLUNE_FUZZ_TARGET(fuzz_names_file)
VORLUNE_FUZZ_TARGET(fuzz_identities)
VORLUNE_FUZZ_TARGET(fuzz_automations)
VORLUNE_FUZZ_TARGET(fuzz_preferences)
VORLUNE_FUZZ_TARGET(fuzz_snapshot)
VORLUNE_FUZZ_TARGET(fuzz_note_html)
VORLUNE_FUZZ_TARGET(fuzz_matcher)
VORLUNE_FUZZ_TARGET(fuzz_desktop_entry)

namespace {

struct Target {
    std::string_view name;
    int (*init)(int *, char ***);
    int (*one)(const uint8_t *, size_t);
};

// The name becomes both the text matched on the command line and the function prefix: fuzz_matcher
// pairs "fuzz_matcher" with fuzz_matcher_init and fuzz_matcher_one.
#define VORLUNE_FUZZ_ENTRY(name) Target{#name, name##_init, name##_one}
const Target targets[] = {
    VORLUNE_FUZZ_ENTRY(fuzz_names_file), VORLUNE_FUZZ_ENTRY(fuzz_identities), VORLUNE_FUZZ_ENTRY(fuzz_automations),
    VORLUNE_FUZZ_ENTRY(fuzz_preferences), VORLUNE_FUZZ_ENTRY(fuzz_snapshot), VORLUNE_FUZZ_ENTRY(fuzz_note_html),
    VORLUNE_FUZZ_ENTRY(fuzz_matcher), VORLUNE_FUZZ_ENTRY(fuzz_desktop_entry),
};

// The fuzzer's own cap on an input, as scripts/fuzz runs it.
constexpr std::uintmax_t maxSeedBytes = 65536;

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <target> <seed folder>\n", argv[0]);
        return 2;
    }
    const Target *target = nullptr;
    for (const Target &candidate : targets) {
        if (candidate.name == argv[1])
            target = &candidate;
    }
    if (!target) {
        std::fprintf(stderr, "no fuzz target %s\n", argv[1]);
        return 2;
    }
    std::vector<std::filesystem::path> seeds;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(argv[2], error)) {
        // Links, folders and files above the cap are passed over without a message; a file of
        // exactly 65536 bytes still runs.
        if (entry.is_regular_file(error) && !entry.is_symlink(error) && entry.file_size(error) <= maxSeedBytes)
            seeds.push_back(entry.path());
    }
    // A folder that yields no seed fails the run, so a wrong path cannot count as a pass. Status 1
    // sets this apart from the 2 of a wrong call.
    if (error || seeds.empty()) {
        std::fprintf(stderr, "no seeds read from %s\n", argv[2]);
        return 1;
    }
    // Runs once, before the first input, since a target may need its setup in place for all of
    // them.
    if (target->init)
        target->init(&argc, &argv);
    for (const auto &seed : seeds) {
        std::ifstream in(seed, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::printf("%s\n", seed.filename().c_str());
        // Flushed before the input runs, so if the target brings the process down, the last name
        // printed is the seed that did it.
        std::fflush(stdout);
        target->one(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    }
    // Reached only if no seed ended the process; what the target returns is not looked at.
    std::printf("%zu seeds of %s passed\n", seeds.size(), argv[1]);
    return 0;
}
