// sidsearch TEXT...                 prints "0xID TEXT" for each text
// sidsearch --find 0xID PREFIX [N]  prints the first name PREFIX + suffix
//                                   (suffix of up to N characters from
//                                   A-Z, 0-9 and '_', N at most 8, default 7)
//                                   whose id is 0xID; exit 1 when none is.
// Ids ignore letter case, so the suffix alphabet needs no lower case.

#include "core/strings/StringIDHash.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace QAN;

namespace
{

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
constexpr u32 kAlphabetSize = sizeof kAlphabet - 1;

struct State
{
    u32 a = 0x9E3779B9u, b = 0x9E3779B9u, c = 0;
};

// The hash of `text` (of total length `total`) from a state that has
// already taken the first `done` bytes in whole 12-byte blocks.
u32 finish(State s, const char* text, u32 done, u32 total)
{
    u32 pos = done;
    u32 left = total - done;
    while (left >= 12)
    {
        s.a += StringIDHash::word(text, pos);
        s.b += StringIDHash::word(text, pos + 4);
        s.c += StringIDHash::word(text, pos + 8);
        StringIDHash::mix(s.a, s.b, s.c);
        pos += 12;
        left -= 12;
    }
    s.c += total;
    const auto k = [&](u32 i) { return StringIDHash::key(text, pos + i); };
    switch (left)
    {
    case 11: s.c += k(10) << 24; [[fallthrough]];
    case 10: s.c += k(9) << 16; [[fallthrough]];
    case 9: s.c += k(8) << 8; [[fallthrough]];
    case 8: s.b += k(7) << 24; [[fallthrough]];
    case 7: s.b += k(6) << 16; [[fallthrough]];
    case 6: s.b += k(5) << 8; [[fallthrough]];
    case 5: s.b += k(4); [[fallthrough]];
    case 4: s.a += k(3) << 24; [[fallthrough]];
    case 3: s.a += k(2) << 16; [[fallthrough]];
    case 2: s.a += k(1) << 8; [[fallthrough]];
    case 1: s.a += k(0); [[fallthrough]];
    default: break;
    }
    StringIDHash::mix(s.a, s.b, s.c);
    return s.c;
}

int find(u32 target, const std::string& prefix, u32 maxSuffix)
{
    // Whole blocks of the prefix are hashed once.
    State base;
    const u32 cached = u32(prefix.size() / 12 * 12);
    for (u32 pos = 0; pos < cached; pos += 12)
    {
        base.a += StringIDHash::word(prefix.data(), pos);
        base.b += StringIDHash::word(prefix.data(), pos + 4);
        base.c += StringIDHash::word(prefix.data(), pos + 8);
        StringIDHash::mix(base.a, base.b, base.c);
    }
    for (u32 length = 0; length <= maxSuffix; ++length)
    {
        std::string text = prefix + std::string(length, kAlphabet[0]);
        // Room for the word reads of the last block.
        text.reserve(text.size() + 12);
        u32 digits[8] = {};
        const u32 total = u32(text.size());
        for (;;)
        {
            if (finish(base, text.c_str(), cached, total) == target)
            {
                std::printf("0x%08X %s\n", target, text.c_str());
                return 0;
            }
            u32 i = 0;
            for (; i < length; ++i)
            {
                if (++digits[i] < kAlphabetSize)
                {
                    text[prefix.size() + i] = kAlphabet[digits[i]];
                    break;
                }
                digits[i] = 0;
                text[prefix.size() + i] = kAlphabet[0];
            }
            if (i == length)
                break;
        }
    }
    std::fprintf(stderr, "sidsearch: no name %s + %u characters has id 0x%08X\n", prefix.c_str(), maxSuffix, target);
    return 1;
}

int usage()
{
    std::fprintf(stderr, "usage: sidsearch TEXT...\n       sidsearch --find 0xID PREFIX [N]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    if (std::strcmp(argv[1], "--find") == 0)
    {
        if (argc < 4 || argc > 5)
            return usage();
        char* end = nullptr;
        const unsigned long target = std::strtoul(argv[2], &end, 16);
        if (!end || *end != '\0' || target > 0xFFFFFFFFul)
            return usage();
        const long n = argc == 5 ? std::strtol(argv[4], nullptr, 10) : 7;
        if (n < 0 || n > 8)
            return usage();
        return find(u32(target), argv[3], u32(n));
    }
    for (int i = 1; i < argc; ++i)
        std::printf("0x%08X %s\n", StringIDHash::hash(argv[i], u32(std::strlen(argv[i]))), argv[i]);
    return 0;
}
