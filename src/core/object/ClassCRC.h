#pragma once

#include "core/Types.h"
#include "core/strings/StringIDHash.h"

namespace QAN
{

// Compile-time class CRC: the same value as StringID of the class name, so a
// class can carry its id as a constant and registration needs no hashing.
constexpr u32 classCRC(const char* s, u32 n) { return StringIDHash::hash(s, n); }

constexpr u32 classCRC(const char* s)
{
    u32 n = 0;
    while (s[n] != 0)
        ++n;
    return classCRC(s, n);
}

} // namespace QAN
