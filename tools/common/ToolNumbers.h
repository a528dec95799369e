#pragma once

// Whole-word number parsing for the command-line cookers' text sources.

#include "core/Types.h"

#include <cstdlib>
#include <string>

namespace QANTools
{

// The whole word as an integer in [lo, hi] (decimal, 0x hex or 0 octal);
// false for an empty word, trailing characters or a value out of range.
inline bool toS64(const std::string& text, s64 lo, s64 hi, s64& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 0);
    if (*end != 0 || v < lo || v > hi)
        return false;
    value = v;
    return true;
}

// The whole word as an unsigned 32-bit value (decimal, 0x hex or 0 octal).
inline bool toU32(const std::string& text, u32& value)
{
    s64 v = 0;
    if (!toS64(text, 0, 0xFFFFFFFFll, v))
        return false;
    value = u32(v);
    return true;
}

} // namespace QANTools
