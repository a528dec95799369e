#pragma once

#include "core/Types.h"

namespace QAN
{

// The id hash, usable at compile time: lookup2 over the bytes with a..z
// upper-cased and each byte taken as a signed 8-bit value, a = b = 0x9E3779B9,
// initial value 0. Class CRCs and every stored id depend on it bit for bit.
namespace StringIDHash
{

// Plain char is signed on this host but was unsigned on the console's
// compiler, and the stored ids were made with signed bytes: cast explicitly.
constexpr u32 foldByte(u32 byte)
{
    if (byte >= 'a' && byte <= 'z')
        byte -= 0x20;
    return static_cast<u32>(static_cast<s32>(static_cast<s8>(static_cast<u8>(byte))));
}

// Folded value of every byte, so the hash loop does one load per byte.
struct FoldTable
{
    u32 value[256];
    constexpr FoldTable() : value()
    {
        for (u32 b = 0; b < 256; ++b)
            value[b] = foldByte(b);
    }
};
inline constexpr FoldTable kFold;

constexpr u32 key(const char* p, u32 i) { return kFold.value[static_cast<u8>(p[i])]; }

constexpr u32 word(const char* p, u32 i)
{
    return key(p, i) + (key(p, i + 1) << 8) + (key(p, i + 2) << 16) + (key(p, i + 3) << 24);
}

// The lookup2 mix of three 32-bit words (unsigned arithmetic, logical shifts).
constexpr void mix(u32& a, u32& b, u32& c)
{
    a -= b; a -= c; a ^= c >> 13;
    b -= c; b -= a; b ^= a << 8;
    c -= a; c -= b; c ^= b >> 13;
    a -= b; a -= c; a ^= c >> 12;
    b -= c; b -= a; b ^= a << 16;
    c -= a; c -= b; c ^= b >> 5;
    a -= b; a -= c; a ^= c >> 3;
    b -= c; b -= a; b ^= a << 10;
    c -= a; c -= b; c ^= b >> 15;
}

constexpr u32 hash(const char* s, u32 n)
{
    u32 a = 0x9E3779B9u;
    u32 b = 0x9E3779B9u;
    u32 c = 0;
    u32 pos = 0;
    u32 left = n;
    while (left >= 12)
    {
        a += word(s, pos);
        b += word(s, pos + 4);
        c += word(s, pos + 8);
        mix(a, b, c);
        pos += 12;
        left -= 12;
    }
    // The low byte of c belongs to the length, so tail bytes 8..10 start at bit 8.
    c += n;
    switch (left)
    {
    case 11: c += key(s, pos + 10) << 24; [[fallthrough]];
    case 10: c += key(s, pos + 9) << 16; [[fallthrough]];
    case 9: c += key(s, pos + 8) << 8; [[fallthrough]];
    case 8: b += key(s, pos + 7) << 24; [[fallthrough]];
    case 7: b += key(s, pos + 6) << 16; [[fallthrough]];
    case 6: b += key(s, pos + 5) << 8; [[fallthrough]];
    case 5: b += key(s, pos + 4); [[fallthrough]];
    case 4: a += key(s, pos + 3) << 24; [[fallthrough]];
    case 3: a += key(s, pos + 2) << 16; [[fallthrough]];
    case 2: a += key(s, pos + 1) << 8; [[fallthrough]];
    case 1: a += key(s, pos); [[fallthrough]];
    default: break;
    }
    mix(a, b, c);
    return c;
}

} // namespace StringIDHash
} // namespace QAN
