#include "core/strings/Utf8Decode.h"

namespace QAN
{

// clang-format off
const u8 utf8d[364] = {
    // Byte classes.
    0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0, // 00..1F
    0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0, // 20..3F
    0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0, // 40..5F
    0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0, // 60..7F
    1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1, 9,9,9,9,9,9,9,9,9,9,9,9,9,9,9,9, // 80..9F
    7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7, 7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7, // A0..BF
    8,8,2,2,2,2,2,2,2,2,2,2,2,2,2,2, 2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2, // C0..DF
    10,3,3,3,3,3,3,3,3,3,3,3,3,4,3,3, 11,6,6,6,5,8,8,8,8,8,8,8,8,8,8,8, // E0..FF
    // Transitions, one row of 12 classes per state.
    0,12,24,36,60,96,84,12,12,12,48,72,  // 0: accept
    12,12,12,12,12,12,12,12,12,12,12,12, // 12: reject
    12,0,12,12,12,12,12,0,12,0,12,12,    // 24: one continuation left
    12,24,12,12,12,12,12,24,12,24,12,12, // 36: two left
    12,12,12,12,12,12,12,24,12,12,12,12, // 48: after E0, A0..BF only (no overlong)
    12,24,12,12,12,12,12,12,12,24,12,12, // 60: after ED, 80..9F only (no surrogate)
    12,12,12,12,12,12,12,36,12,36,12,12, // 72: after F0, 90..BF only (no overlong)
    12,36,12,12,12,12,12,36,12,36,12,12, // 84: after F1..F3
    12,36,12,12,12,12,12,12,12,12,12,12, // 96: after F4, 80..8F only (<= U+10FFFF)
};
// clang-format on

u32 utf8Decode(u32& state, u32& codep, char byte)
{
    // Index by the unsigned byte: plain char is signed on this host.
    const u8 b = static_cast<u8>(byte);
    // A corrupted state would index past the table; treat it as a bad sequence.
    if (state > 96)
        state = Utf8Reject;
    const u32 type = utf8d[b];
    codep = (state != Utf8Accept) ? ((b & 0x3Fu) | (codep << 6)) : ((0xFFu >> type) & b);
    state = utf8d[256 + state + type];
    return state;
}

u32 getNextUnicodeChar(const char*& src)
{
    if (*src == 0)
        return 0;
    u32 state = Utf8Accept;
    u32 codep = 0;
    for (bool first = true;; first = false)
    {
        const u32 after = utf8Decode(state, codep, *src++);
        if (after == Utf8Accept)
            return codep;
        if (after == Utf8Reject)
        {
            // A terminator inside a sequence lands here too, so the pointer
            // is back on it and the string's end is never passed.
            if (!first)
                --src;
            return 0xFFFDu;
        }
    }
}

u32 getNbUnicodeChar(const char* src)
{
    u32 count = 0;
    while (getNextUnicodeChar(src) != 0)
        ++count;
    return count;
}

u32 advanceNbUnicodeChar(const char*& src, u32 n)
{
    u32 moved = 0;
    while (moved < n && getNextUnicodeChar(src) != 0)
        ++moved;
    return moved;
}

} // namespace QAN
