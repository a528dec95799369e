#pragma once

#include "core/Types.h"

namespace QAN
{

// Compile-time class CRC: the same value as StringID of the class name
// (lookup2 over the upper-cased bytes taken as signed, initial value 0), so a
// class can carry its id as a constant and registration needs no hashing.
// StringID stays the run-time implementation; tests keep the two in step.
namespace ClassCRCDetail
{
constexpr u32 key(const char* p, u32 i)
{
    u8 byte = static_cast<u8>(p[i]);
    if (byte >= 'a' && byte <= 'z')
        byte = static_cast<u8>(byte - 0x20);
    return static_cast<u32>(static_cast<s32>(static_cast<s8>(byte)));
}

constexpr u32 word(const char* p, u32 i)
{
    return key(p, i) + (key(p, i + 1) << 8) + (key(p, i + 2) << 16) + (key(p, i + 3) << 24);
}

struct Triple
{
    u32 a, b, c;
};

constexpr Triple mix(Triple t)
{
    u32 a = t.a, b = t.b, c = t.c;
    a -= b; a -= c; a ^= c >> 13;
    b -= c; b -= a; b ^= a << 8;
    c -= a; c -= b; c ^= b >> 13;
    a -= b; a -= c; a ^= c >> 12;
    b -= c; b -= a; b ^= a << 16;
    c -= a; c -= b; c ^= b >> 5;
    a -= b; a -= c; a ^= c >> 3;
    b -= c; b -= a; b ^= a << 10;
    c -= a; c -= b; c ^= b >> 15;
    return {a, b, c};
}
} // namespace ClassCRCDetail

constexpr u32 classCRC(const char* s, u32 n)
{
    using namespace ClassCRCDetail;
    Triple t{0x9E3779B9u, 0x9E3779B9u, 0};
    u32 pos = 0;
    u32 left = n;
    while (left >= 12)
    {
        t.a += word(s, pos);
        t.b += word(s, pos + 4);
        t.c += word(s, pos + 8);
        t = mix(t);
        pos += 12;
        left -= 12;
    }
    t.c += n;
    // Tail bytes 8..10 go above the length's low byte of c.
    for (u32 i = 0; i < left; ++i)
    {
        const u32 k = key(s, pos + i);
        if (i < 4)
            t.a += k << (8 * i);
        else if (i < 8)
            t.b += k << (8 * (i - 4));
        else
            t.c += k << (8 * (i - 7));
    }
    return mix(t).c;
}

constexpr u32 classCRC(const char* s)
{
    u32 n = 0;
    while (s[n] != 0)
        ++n;
    return classCRC(s, n);
}

} // namespace QAN
