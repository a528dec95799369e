// Console paths come from data (content paths, names in cooked files): the
// splitter must never hand back a name that could leave a stand-in's root.

#include "platform/hostfs/hostfs.h"

#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the rules, the rest is the path.
    hostfs::PathRules rules;
    rules.asciiOnly = data[0] & 1;
    rules.refuseDotNames = data[0] & 2;
    rules.maxName = (data[0] & 4) ? 12 : 255;
    rules.maxLength = (data[0] & 8) ? 63 : 1023;
    const std::string_view path(reinterpret_cast<const char*>(data + 1), size - 1);

    std::vector<std::string_view> names;
    if (hostfs::splitPath(path, rules, names) != hostfs::PathError_None)
        return 0;
    if (names.empty())
        std::abort();
    for (const std::string_view name : names)
    {
        if (name.empty() || name == "." || name == ".." || name.size() > rules.maxName)
            std::abort();
        if (rules.refuseDotNames && name.front() == '.')
            std::abort();
        for (const char c : name)
        {
            const unsigned char byte = static_cast<unsigned char>(c);
            if (byte == '/' || byte == '\\' || byte < 0x20 || byte == 0x7F || (rules.asciiOnly && byte >= 0x80))
                std::abort();
        }
    }
    return 0;
}
