// Replays every file of the given folders (and single files) through the named
// fuzz entry; a crash or sanitizer report fails the run.
//
//   fuzz_replay ENTRY PATH...   replay PATH (folders recursively) through ENTRY
//   fuzz_replay --list          names of the entries

#include "FuzzEntry.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
int replayFile(QKFuzzTestOneInput entry, const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    entry(bytes.data(), bytes.size());
    return 0;
}

const QKFuzzEntry* findEntry(const char* name)
{
    for (size_t i = 0; i < kQKFuzzEntryCount; ++i)
        if (std::strcmp(kQKFuzzEntries[i].name, name) == 0)
            return &kQKFuzzEntries[i];
    return nullptr;
}

void listEntries(std::FILE* out)
{
    for (size_t i = 0; i < kQKFuzzEntryCount; ++i)
        std::fprintf(out, "%s\n", kQKFuzzEntries[i].name);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--list") == 0)
    {
        listEntries(stdout);
        return 0;
    }
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s ENTRY PATH... | --list\n", argv[0]);
        return 2;
    }
    const QKFuzzEntry* entry = findEntry(argv[1]);
    if (entry == nullptr)
    {
        std::fprintf(stderr, "no fuzz entry named '%s'; the entries are:\n", argv[1]);
        listEntries(stderr);
        return 2;
    }

    int failures = 0;
    int count = 0;
    for (int i = 2; i < argc; ++i)
    {
        std::filesystem::path p(argv[i]);
        std::error_code error;
        if (std::filesystem::is_directory(p, error))
        {
            for (const auto& file : std::filesystem::recursive_directory_iterator(p))
                if (file.is_regular_file())
                {
                    failures += replayFile(entry->testOneInput, file.path());
                    ++count;
                }
        }
        else
        {
            failures += replayFile(entry->testOneInput, p);
            ++count;
        }
    }
    // An empty input is a case of its own for every reader.
    entry->testOneInput(nullptr, 0);
    std::printf("%s: replayed %d inputs\n", entry->name, count);
    return failures == 0 ? 0 : 1;
}
