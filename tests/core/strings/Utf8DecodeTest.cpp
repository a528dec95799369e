#include "core/strings/Utf8Decode.h"

#include <gtest/gtest.h>

#include <vector>

namespace QAN
{
namespace
{

struct DecodeCase
{
    std::vector<u8> bytes;
    std::vector<u32> states; // state after each byte
    u32 codePoint;           // checked when the last state is Utf8Accept
};

TEST(Utf8Decode, StepsThroughSequences)
{
    const DecodeCase cases[] = {
        {{0x41}, {0}, 0x41},
        {{0x7F}, {0}, 0x7F},
        {{0xC3, 0xA9}, {24, 0}, 0xE9},
        {{0xE2, 0x82, 0xAC}, {36, 24, 0}, 0x20AC},
        {{0xF0, 0x9F, 0x98, 0x80}, {72, 36, 24, 0}, 0x1F600},
        {{0xF4, 0x8F, 0xBF, 0xBF}, {96, 36, 24, 0}, 0x10FFFF},
        {{0xC0}, {12}, 0},             // overlong lead
        {{0x80}, {12}, 0},             // stray continuation
        {{0xF5}, {12}, 0},             // beyond U+10FFFF
        {{0xED, 0xA0}, {60, 12}, 0},   // UTF-16 surrogate
        {{0xE0, 0x80}, {48, 12}, 0},   // overlong three-byte form
        {{0xF4, 0x90}, {96, 12}, 0},   // above U+10FFFF
        {{0xC3, 0x41}, {24, 12}, 0},   // sequence cut by an ASCII byte
        {{0xC3, 0xA9, 0x41}, {24, 0, 0}, 0x41},
        {{0x80, 0x41}, {12, 12}, 0},   // rejection is sticky until reset
    };
    for (const DecodeCase& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        u32 state = Utf8Accept;
        u32 codep = 0;
        for (size_t i = 0; i < c.bytes.size(); ++i)
        {
            const u32 returned = utf8Decode(state, codep, static_cast<char>(c.bytes[i]));
            EXPECT_EQ(returned, c.states[i]) << "byte " << i;
            EXPECT_EQ(state, returned);
        }
        if (state == Utf8Accept)
        {
            EXPECT_EQ(codep, c.codePoint);
        }
    }
}

// Well-formed UTF-8 as a table of byte ranges per lead byte: the decoder must
// accept exactly these sequences, reject at the first byte outside them and
// produce the code point they encode.
struct Range
{
    u8 lo, hi;
};

struct Lead
{
    bool valid;
    u32 count; // bytes after the lead
    Range next[3];
};

Lead leadRanges(u8 lead)
{
    const Range c{0x80, 0xBF};
    if (lead <= 0x7F)
        return {true, 0, {}};
    if (lead >= 0xC2 && lead <= 0xDF)
        return {true, 1, {c}};
    if (lead == 0xE0)
        return {true, 2, {{0xA0, 0xBF}, c}};
    if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF)
        return {true, 2, {c, c}};
    if (lead == 0xED)
        return {true, 2, {{0x80, 0x9F}, c}};
    if (lead == 0xF0)
        return {true, 3, {{0x90, 0xBF}, c, c}};
    if (lead >= 0xF1 && lead <= 0xF3)
        return {true, 3, {c, c, c}};
    if (lead == 0xF4)
        return {true, 3, {{0x80, 0x8F}, c, c}};
    return {false, 0, {}};
}

// Feeds the bytes through the decoder and through the range table side by
// side; returns the index of the first byte where they disagree, or -1.
int firstDisagreement(const u8* bytes, int n)
{
    u32 state = Utf8Accept;
    u32 codep = 0;
    Lead lead{};
    u32 done = 0;
    u32 refCode = 0;
    for (int i = 0; i < n; ++i)
    {
        const u8 b = bytes[i];
        utf8Decode(state, codep, static_cast<char>(b));
        bool refReject;
        if (done == lead.count)
        {
            lead = leadRanges(b);
            done = 0;
            refReject = !lead.valid;
            refCode = (b < 0x80) ? b : (b < 0xE0) ? (b & 0x1Fu) : (b < 0xF0) ? (b & 0x0Fu) : (b & 0x07u);
        }
        else
        {
            const Range r = lead.next[done++];
            refReject = b < r.lo || b > r.hi;
            refCode = (refCode << 6) | (b & 0x3Fu);
        }
        if (refReject)
            return state == Utf8Reject ? -1 : i;
        const bool refComplete = done == lead.count;
        if (state == Utf8Reject || refComplete != (state == Utf8Accept) || (refComplete && codep != refCode))
            return i;
    }
    return -1;
}

TEST(Utf8Decode, AgreesWithTheWellFormedRanges)
{
    u8 seq[4];
    // Every two-byte sequence (each lead with every next byte), then every
    // three-byte sequence of the three-byte leads.
    for (u32 v = 0; v < 0x10000u; ++v)
    {
        seq[0] = static_cast<u8>(v >> 8);
        seq[1] = static_cast<u8>(v);
        ASSERT_EQ(firstDisagreement(seq, 2), -1) << std::hex << "bytes " << v;
    }
    for (u32 v = 0xE00000u; v < 0xF00000u; ++v)
    {
        seq[0] = static_cast<u8>(v >> 16);
        seq[1] = static_cast<u8>(v >> 8);
        seq[2] = static_cast<u8>(v);
        ASSERT_EQ(firstDisagreement(seq, 3), -1) << std::hex << "bytes " << v;
    }
    // Four-byte leads with every second byte and the edges of the last two.
    const u8 edges[] = {0x00, 0x7F, 0x80, 0x8F, 0x90, 0xBF, 0xC0, 0xFF};
    for (u32 lead = 0xF0; lead <= 0xFF; ++lead)
        for (u32 second = 0; second < 256; ++second)
            for (u8 third : edges)
                for (u8 fourth : edges)
                {
                    seq[0] = static_cast<u8>(lead);
                    seq[1] = static_cast<u8>(second);
                    seq[2] = third;
                    seq[3] = fourth;
                    ASSERT_EQ(firstDisagreement(seq, 4), -1)
                        << std::hex << lead << ' ' << second << ' ' << u32(third) << ' ' << u32(fourth);
                }
}

TEST(Utf8Decode, CorruptStateIsRejectedNotIndexedPastTheTable)
{
    u32 state = 0xFFFFu;
    u32 codep = 0;
    EXPECT_EQ(utf8Decode(state, codep, 'A'), Utf8Reject);
}

// Walking a string by code points: each case's characters in order, how
// many there are, and the byte offset after two of them.
TEST(Utf8Chars, WalkByCodePointsAndABrokenSequenceIsOneReplacement)
{
    const struct
    {
        const char* text;
        std::vector<u32> chars;
        u32 offsetAfterTwo;
    } cases[] = {
            {"", {}, 0},
            {"ab", {'a', 'b'}, 2},
            {"Zur\xC3\xBC"
             "ck",
             {'Z', 'u', 'r', 0xFC, 'c', 'k'},
             2},
            {"\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80", {0xFC, 0x20AC, 0x1F600}, 5},
            // A lead byte cut by an ASCII byte: the ASCII byte is kept.
            {"\xC3"
             "a",
             {0xFFFD, 'a'},
             2},
            // A stray continuation byte on its own.
            {"\x80z", {0xFFFD, 'z'}, 2},
            // A sequence cut by the terminator: the walk stops on it.
            {"a\xE2\x82", {'a', 0xFFFD}, 3},
            // Overlong form of '/': its lead byte is never valid, and the
            // continuation byte after it is broken on its own.
            {"\xC0\xAF", {0xFFFD, 0xFFFD}, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        const char* p = c.text;
        std::vector<u32> got;
        for (u32 cp = getNextUnicodeChar(p); cp != 0; cp = getNextUnicodeChar(p))
            got.push_back(cp);
        EXPECT_EQ(got, c.chars);
        EXPECT_EQ(*p, 0);
        EXPECT_EQ(getNextUnicodeChar(p), 0u) << "the terminator is never passed";
        EXPECT_EQ(getNbUnicodeChar(c.text), u32(c.chars.size()));
        const char* q = c.text;
        const u32 expectedMoves = c.chars.size() < 2 ? u32(c.chars.size()) : 2u;
        EXPECT_EQ(advanceNbUnicodeChar(q, 2), expectedMoves);
        EXPECT_EQ(u32(q - c.text), c.offsetAfterTwo);
        const char* r = c.text;
        EXPECT_EQ(advanceNbUnicodeChar(r, 100), u32(c.chars.size()));
        EXPECT_EQ(*r, 0);
    }
}

} // namespace
} // namespace QAN
