// Fuzz entry point of the contents' manifest reader: whatever the text, a
// manifest taken holds only plain relative paths, sizes within 4 GiB and
// well-formed sums, and reads back the same once written out; one refused
// leaves nothing behind.

#include "platform/cnt/manifest.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<cnt::ManifestEntry> entries{{"stale", 1, std::string(64, '0')}};
    if (cnt::parseManifest(text, entries) != cnt::Manifest_Ok)
    {
        if (!entries.empty())
            abort();
        return 0;
    }
    if (entries.size() > cnt::MANIFEST_MAX_FILES)
        abort();
    for (const cnt::ManifestEntry& e : entries)
        if (e.path.empty() || e.path[0] == '/' || e.path.find("..") == 0 || e.path.find("/..") != std::string::npos ||
            e.size > 0xFFFFFFFFull || e.sha256.size() != 64)
            abort();
    std::vector<cnt::ManifestEntry> again;
    if (cnt::parseManifest(cnt::formatManifest(entries), again) != cnt::Manifest_Ok || again != entries)
        abort();
    return 0;
}
