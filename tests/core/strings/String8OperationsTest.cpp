/*
 * These tests pin down how String8 compares, searches, cuts, edits, formats and parses text. Most
 * run a local table of cases through one loop, and stream the input into the failure message so
 * that a failing row can be told apart. Strings without a buffer and null pointers are mostly
 * checked outside the tables, next to the loop. Results are turned into std::string by text()
 * wherever the exact bytes and length matter. The editing calls change the string in place and can
 * be chained, so later checks in a test may depend on earlier ones.
 */
#include "core/container/vector.h"
#include "core/strings/String8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace QAN
{
namespace
{

// Copies by the counted length rather than up to the first zero, so a String8 with an inner zero
// byte is compared whole.
std::string text(const String8& s)
{
    return std::string(s.cStr(), s.getLen());
}

// ---------------------------------------------------------------- comparison

TEST(String8Compare, EqualityAndEquals)
{
    const String8 none;   // no buffer
    String8 emptyBuffer("x");
    emptyBuffer.clear(); // a buffer holding the empty text
    EXPECT_TRUE(none == String8());
    // equals() on a string without a buffer is false even against another such string, while
    // operator== calls the two equal. With an empty buffer on the left, equals() accepts a string
    // without one, so the two sides cannot be swapped freely.
    EXPECT_FALSE(none.equals(String8(), false));
    EXPECT_TRUE(emptyBuffer.equals(none, false));
    EXPECT_TRUE(emptyBuffer == none);

    struct Case
    {
        const char* a;
        const char* b;
        bool equal;
        bool equalIgnoringCase;
    };
    // The last two rows hold bytes that differ by 0x20, just as 'A' and 'a' do: '[' is 0x5B and
    // '{' is 0x7B, and 0xC9 pairs with 0xE9. Folding by setting that bit without a letter check
    // would make them equal.
    const Case cases[] = {
        {"abc", "abc", true, true},
        {"abc", "ABC", false, true},
        {"abc", "abd", false, false},
        {"abc", "abcd", false, false},
        {"a[c", "a{c", false, false}, // case folding knows letters only
        {"\xC9t\xC9", "\xE9t\xE9", false, false}, // and only ASCII letters
    };
    for (const Case& c : cases)
    {
        const String8 a(c.a), b(c.b);
        EXPECT_EQ(a == b, c.equal) << c.a << " " << c.b;
        EXPECT_EQ(a != b, !c.equal) << c.a << " " << c.b;
        // This goes through the comparison with a plain C string, which must agree with the
        // comparison of two String8 objects.
        EXPECT_EQ(a == c.b, c.equal) << c.a << " " << c.b;
        EXPECT_EQ(a.equals(b, false), c.equal) << c.a << " " << c.b;
        EXPECT_EQ(a.equals(b, true), c.equalIgnoringCase) << c.a << " " << c.b;
    }
    // A null pointer is accepted as an operand and does not equal a text that has characters.
    EXPECT_FALSE(String8("abc") == static_cast<const char*>(nullptr));
    EXPECT_TRUE(none == "");
    EXPECT_FALSE(none == "a");
}

// Bytes compare as signed values: 0x80 is -128 and sorts before 'A' at 65. In "ab\xE9" against
// "ab", the third byte is -23 and meets the end of the shorter text, which counts as 0, so the
// longer text comes first. Switching to unsigned bytes would reorder anything sorted with
// operator<.
TEST(String8Compare, OrderTakesBytesAsSigned)
{
    struct Case
    {
        // A std::string carries its own length, which the rows with an inner zero byte need; a
        // plain pointer would lose the part after the zero.
        std::string a;
        std::string b;
        bool less;
    };
    const Case cases[] = {
        {"ab", "abc", true},
        {"abc", "ab", false},
        {"ab\xE9", "ab", true}, // a high byte sorts before the end of the shorter text
        {"\x80", "A", true},    // and before every ASCII byte
        {"A", "\x80", false},
        {"abc", "abd", true},
        {"same", "same", false},
        {"", "a", true},
        {"", "", false},
        {std::string("ab", 2), std::string("ab\0", 3), true}, // the end sorts before a 0 byte
        {std::string("ab\0", 3), std::string("ab", 2), false},
    };
    for (const Case& c : cases)
    {
        // The counted constructor keeps trailing zero bytes, so "ab" and "ab\0" stay different and
        // the shorter one sorts first.
        const String8 a(c.a.data(), static_cast<u32>(c.a.size()));
        const String8 b(c.b.data(), static_cast<u32>(c.b.size()));
        EXPECT_EQ(a < b, c.less) << c.a << " < " << c.b;
    }
    EXPECT_FALSE(String8() < String8());
    EXPECT_TRUE(String8() < String8("a"));
}

// ---------------------------------------------------------------- search

TEST(String8Search, CharacterSearch)
{
    const String8 s("abcb");
    struct Case
    {
        char c;
        // For rfind() a start of -1 means from the end; for find() it matches nothing.
        int start;
        s32 find;
        s32 rfind;
    };
    // The 'b' characters of "abcb" sit at 1 and 3. From 2, the forward search gives 3 and the
    // backward one gives 1. The terminating zero is not part of the searched text, so looking for
    // '\0' fails both ways.
    const Case cases[] = {
        {'b', 0, 1, -1}, {'b', 2, 3, 1}, {'b', -1, -1, 3}, {'a', 3, -1, 0},
        {'b', 4, -1, 3}, // start at the end: nothing forward, clamped backward
        {'x', -1, -1, -1}, {'\0', 0, -1, -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(s.find(c.c, c.start), c.find) << c.c << " from " << c.start;
        EXPECT_EQ(s.rfind(c.c, c.start), c.rfind) << c.c << " from " << c.start;
    }
    EXPECT_EQ(s.indexOf('c', 1), 2);
    // A start beyond the end yields -1 rather than reading past the text.
    EXPECT_EQ(s.indexOf('c', 100), -1);
    EXPECT_EQ(String8().find('a', 0), -1);
    EXPECT_EQ(String8().rfind('a', -1), -1);
}

// Searching for a text reports its index relative to the start position, unlike searching for a
// character: in "abcb" from 2, find('b', 2) is 3 but find("b", 2) is 1. Callers must add the start
// themselves to get an absolute position.
TEST(String8Search, TextSearchForwardReportsOffsetFromStart)
{
    struct Case
    {
        const char* text;
        const char* key;
        int start;
        int reverse;
        int index;
    };
    // In the first row the match is at 3 and the search starts at 2, so the index is 3 - 2 = 1. An
    // empty key matches at once going forward, giving 0, and at the very end in reverse, giving
    // the length 3. An empty text has no match even for an empty key.
    const Case cases[] = {
        {"abcb", "b", 2, 0, 1}, // offset from the start position, not absolute
        {"abcb", "b", 0, 0, 1},
        {"abab", "ab", 0, 1, 2}, // reverse: last occurrence, absolute index
        {"abab", "ab", 3, 1, 2}, // reverse ignores start
        {"abab", "ba", 0, 0, 1},
        {"abab", "abc", 0, 0, -1},
        {"ab", "abc", 0, 0, -1},   // key longer than the text
        {"abc", "", 1, 0, 0},      // empty key matches at the first candidate
        {"abc", "", 0, 1, 3},
        {"", "", 0, 0, -1},
        {"abc", "c", 5, 0, -1},    // start past the end
        {"abc", "a", -3, 0, -1},
    };
    for (const Case& c : cases)
    {
        const String8 s(c.text);
        // The value 42 is no expected result, so a failed search must store -1 itself and cannot
        // just leave the variable alone.
        int index = 42;
        const char* hit = s.strstr(c.key, c.reverse, &index, c.start);
        EXPECT_EQ(index, c.index) << c.text << " / " << c.key;
        // Turns the index back into a pointer. Forward results need the start added, while reverse
        // results are already absolute.
        const char* expectedHit = c.index < 0 ? nullptr : s.cStr() + (c.reverse ? 0 : c.start) + c.index;
        EXPECT_EQ(hit, expectedHit) << c.text << " / " << c.key;
        // This find() takes no direction, so it can only be checked against the forward rows.
        if (!c.reverse)
        {
            EXPECT_EQ(s.find(c.key, c.start), c.index) << c.text << " / " << c.key;
        }
    }
    int index = 7;
    EXPECT_EQ(String8("abc").strstr(nullptr, 0, &index, 0), nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(String8().strstr("a", 0, &index, 0), nullptr);
}

// ---------------------------------------------------------------- pieces

TEST(String8Pieces, SubstrAtBounds)
{
    struct Case
    {
        const char* text;
        u32 start;
        u32 count;
        const char* expected;
    };
    // A start at or past the end gives an empty text, and a count that is too large is cut to what
    // remains: start 1 and count 100 on "abcd" leave the three characters "bcd".
    const Case cases[] = {
        {"abcd", 10, 5, ""}, {"abcd", 4, 1, ""}, {"abcd", 1, 100, "bcd"},
        {"abcd", 0, 0, ""}, {"abcd", 3, 1, "d"}, {"", 0, 3, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(String8(c.text).substr(c.start, c.count)), c.expected) << c.text << " " << c.start;
}

// A separator closes the piece before it, and nothing is added for an empty rest. So ";a;;b;"
// gives four pieces, ";" gives one empty piece, and an empty text gives none.
TEST(String8Pieces, SplitKeepsInnerEmptyPiecesButNoTrailingOne)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {";a;;b;", {"", "a", "", "b"}},
        {"abc", {"abc"}},
        {"", {}},
        {";", {""}},
        {"a;b", {"a", "b"}},
    };
    vector<String8> out;
    // This leftover entry must be gone after the first split(), which shows that the output is
    // replaced and not appended to. The later rows check the same by reusing the vector.
    out.push_back(String8("stale"));
    for (const Case& c : cases)
    {
        String8(c.text).split(out, ';');
        std::vector<std::string> got;
        for (u32 i = 0; i < out.size(); ++i)
            got.push_back(text(out[i]));
        EXPECT_EQ(got, c.pieces) << c.text;
    }
}

// The size counts the terminator and the returned number does not: with size 4, "abcdef" yields
// "abc", a zero in the fourth byte and a result of 3.
TEST(String8Pieces, CharCopyToBufferCutsAndTerminates)
{
    struct Case
    {
        const char* text;
        u32 size;
        u32 copied;
        const char* expected;
    };
    const Case cases[] = {{"abcdef", 4, 3, "abc"}, {"ab", 10, 2, "ab"}, {"abc", 1, 0, ""}, {"", 4, 0, ""}};
    for (const Case& c : cases)
    {
        // Each size in the table must stay below 16, because the byte just after the given size is
        // read as well.
        char buffer[16];
        memset(buffer, '#', sizeof(buffer));
        EXPECT_EQ(String8(c.text).charCopyToBuffer(buffer, c.size), c.copied) << c.text;
        EXPECT_STREQ(buffer, c.expected);
        EXPECT_EQ(buffer[c.size], '#'); // nothing written past the given size
    }
    // With size 0 there is no room even for a terminator, so the single byte must stay as it was.
    char untouched = '#';
    EXPECT_EQ(String8("abc").charCopyToBuffer(&untouched, 0), 0u);
    EXPECT_EQ(untouched, '#');
}

// ---------------------------------------------------------------- editing

TEST(String8Edit, TrimCaseAndTruncate)
{
    struct Case
    {
        const char* text;
        const char* trimmed;
        const char* trimmedStart;
    };
    // Space, tab, line feed, carriage return, vertical tab and form feed are all trimmed. 0xA0 is
    // negative as a signed char, so a test such as "not above the space" would wrongly remove it.
    const Case cases[] = {
        {"  \t x y \r\n", "x y", "x y \r\n"},
        {"   ", "", ""},
        {"\v\fa\v\f", "a", "a\v\f"},
        {"\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0"}, // high bytes are never whitespace
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        // Two strings are needed because trimming changes the object itself.
        String8 a(c.text), b(c.text);
        EXPECT_EQ(text(a.trim()), c.trimmed) << c.text;
        EXPECT_EQ(text(b.trimStart()), c.trimmedStart) << c.text;
    }
    // The byte 0xC9 must pass through both conversions unchanged while the 'z' after it is
    // converted, since only ASCII letters have a case here.
    String8 s("MiXeD 123 \xC9z");
    EXPECT_EQ(text(s.toLower()), "mixed 123 \xC9z");
    EXPECT_EQ(text(s.toUpper()), "MIXED 123 \xC9Z");
    s.truncate(5);
    EXPECT_EQ(text(s), "MIXED");
    // Truncating to more than the current length leaves the text alone; it never pads or
    // lengthens.
    s.truncate(50);
    EXPECT_EQ(text(s), "MIXED");
    EXPECT_EQ(text(String8("a.b.c").replace('.', '/')), "a/b/c");
    String8 none;
    // Every step of the chain has to cope with a string that has no buffer.
    none.trim().toLower().toUpper().replace('a', 'b').truncate(0);
    EXPECT_EQ(none.getLen(), 0u);
}

// Replacement goes from left to right over the source without overlaps and does not look at what
// it has inserted. "aaaa" with "aa" to "a" has two matches and gives "aa", which is not shortened
// again. A null replacement acts as an empty one and deletes the key, as the row "abcabc" shows.
// The last row makes the result much longer than the source, so the text has to grow.
TEST(String8Edit, ReplaceText)
{
    struct Case
    {
        const char* text;
        const char* from;
        const char* to;
        std::string expected;
    };
    const Case cases[] = {
        {"aaaa", "aa", "a", "aa"},
        {"aa", "a", "aa", "aaaa"},
        {"aa", "a", "ba", "baba"},  // a replacement holding the key is not replaced again
        {"abc", "", "x", "abc"},    // empty key: nothing
        {"abc", nullptr, "x", "abc"},
        {"ab", "abc", "x", "ab"},   // key longer than the text
        {"abcabc", "b", nullptr, "acac"},
        {"abc", "abc", "", ""},
        {"xyz", "q", "r", "xyz"},
        {"a-b", "-", "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789",
         "a0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789b"},
    };
    for (const Case& c : cases)
    {
        String8 s(c.text);
        s.replace(c.from, c.to);
        // Streaming a null character pointer is undefined, so the row with a null key needs the
        // substitute text.
        EXPECT_EQ(text(s), c.expected) << c.text << " " << (c.from ? c.from : "(null)");
    }
}

// ---------------------------------------------------------------- formatting and numbers

TEST(String8Format, FormatsAndCutsAt383Characters)
{
    String8 s;
    s.setTextFormat("%s-%d", "v", 42);
    EXPECT_EQ(text(s), "v-42");
    // Formatted text beyond 383 characters is dropped without an error, so a 500 character
    // argument loses its last 117.
    s.setTextFormat("%s", std::string(500, 'q').c_str());
    EXPECT_EQ(s.getLen(), 383u);
    EXPECT_EQ(text(s), std::string(383, 'q'));
    s.setTextFormat("%s", "");
    EXPECT_EQ(s.getLen(), 0u);

    struct Case
    {
        void (*set)(String8&);
        const char* expected;
    };
    // The smallest 32-bit value is written as a subtraction because 2147483648 does not fit an int
    // literal. The other integer rows use -1 and the largest unsigned values, where a wrong sign
    // or width would show.
    const Case cases[] = {
        {[](String8& t) { t.i32toa(-2147483647 - 1); }, "-2147483648"},
        {[](String8& t) { t.ui32toa(4294967295u); }, "4294967295"},
        {[](String8& t) { t.f32toa(1.5f); }, "1.500000"},
        {[](String8& t) { t.i64toa(-1); }, "-1"},
        {[](String8& t) { t.ui64toa(18446744073709551615ull); }, "18446744073709551615"},
    };
    for (const Case& c : cases)
    {
        // The same string is reused for all rows, so each conversion must replace the previous
        // text.
        c.set(s);
        EXPECT_EQ(text(s), c.expected);
    }
}

// Parsing skips no blanks and takes no plus sign, and a minus sign counts only for the signed
// conversions; the unsigned one stops there and gives 0. Too many digits wrap instead of
// saturating: 4294967297 is 2^32 + 1, so its low 32 bits are 1. Twenty nines less five times 2^64
// leave 7766279631452241919, whose low 32 bits are 1661992959.
TEST(String8Convert, IntegersStopAtTheFirstNonDigit)
{
    struct Case
    {
        const char* text;
        s32 i32;
        // A member called u32 would clash with the type of that name inside the struct.
        u32 u32v;
        s64 i64;
    };
    const Case cases[] = {
        {"-42abc", -42, 0, -42},
        {" 42", 0, 0, 0},
        {"+5", 0, 0, 0},
        {"-1", -1, 0, -1},
        {"", 0, 0, 0},
        {"-", 0, 0, 0},
        {"4294967297", 1, 1, 4294967297ll},                              // low 32 bits
        {"99999999999999999999", 1661992959, 1661992959u, 7766279631452241919ll}, // wraps modulo 2^64
    };
    for (const Case& c : cases)
    {
        const String8 s(c.text);
        EXPECT_EQ(s.atoi32(), c.i32) << c.text;
        EXPECT_EQ(s.atoui32(), c.u32v) << c.text;
        EXPECT_EQ(s.atoi64(), c.i64) << c.text;
    }
    EXPECT_EQ(String8("18446744073709551615").atoui64(), 18446744073709551615ull);
    // Digits count only up to the length: a counted text ends there.
    EXPECT_EQ(String8("12345", 3).atoi32(), 123);
    EXPECT_FLOAT_EQ(String8("2.5").atof32(), 2.5f);
    // The number ends at the first character that does not belong to it, and text without a
    // leading number gives 0. The value -0.125 is exact in binary.
    EXPECT_DOUBLE_EQ(String8("-0.125x").atof64(), -0.125);
    EXPECT_EQ(String8("abc").atof64(), 0.0);
    EXPECT_EQ(String8().atof32(), 0.0f);
}

TEST(String8Convert, HexaAndAsciiChecks)
{
    struct Case
    {
        const char* text;
        bool hexa;
        bool ascii;
    };
    // An empty text passes both checks, so callers that need digits must test for emptiness
    // themselves. The 'x' of a "0x" prefix is no hexadecimal digit, and 0x7F is the last byte that
    // counts as ASCII.
    const Case cases[] = {
        {"", true, true}, {"0123456789abcdefABCDEF", true, true}, {"0x1F", false, true},
        {"g", false, true}, {"caf\xE9", false, false}, {"\x7F", false, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(String8(c.text).isHexaString(), c.hexa) << c.text;
        EXPECT_EQ(String8::isAscii(c.text), c.ascii) << c.text;
    }
    EXPECT_TRUE(String8::isAscii(nullptr));
}

} // namespace
} // namespace QAN
