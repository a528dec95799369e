#include "online/shop/STanDard/UnicodeFolding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

using namespace QAN;

namespace
{

s32 compare(const char* a, const char* b)
{
    FoldedText fa, fb;
    UTF8_To_NFD(a, fa);
    UTF8_To_NFD(b, fb);
    return NFDstrCmp(fa, fb);
}

} // namespace

TEST(UnicodeFolding, TextsSortByBaseLettersThenAccents)
{
    const struct
    {
        const char* a;
        const char* b;
        s32 sign;
    } cases[] = {
        {"\xC3\x89" "a", "eb", -1},                 // Éa: the base letters decide, not É above e
        {"\xC3\xA9", "e", -1},                      // the accented form first
        {"Stra\xC3\x9F" "e", "strasse", -1},        // ß folds to one s
        {"", "a", -1},                              // empty first
        {"", "", 0},
        {"ABC", "abc", 0},
        {"\xC4\xB2" "x", "ix", -1},                 // Ĳ decomposes to I, J: base i and one unit more
        {"\xEF\xBC\xA1", "a", -1},                  // fullwidth A stays, and sorts as a negative unit
        {"\xCE\x91", "\xCE\xB1", 0},                // Greek capital alpha
        {"\xD0\x81", "\xD1\x91", 0},                // Cyrillic Ё (+80)
        {"b", "\xC3\xA0", 1},                       // b after à
        {"\xC3\xA0" "b", "ab", -1},
    };
    for (const auto& c : cases)
    {
        const s32 r = compare(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
        const s32 back = compare(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " / " << c.a;
    }
}

TEST(UnicodeFolding, AUnitDecomposesToAtMostThreeUnits)
{
    FoldedText folded;
    UTF16toNFD(std::u16string(u"\u00BD\u1E00\uFF21"), folded);
    ASSERT_EQ(folded.size(), 3u);
    EXPECT_EQ(folded[0].symbols[3], 3);
    EXPECT_EQ(folded[0].symbols[0], 0x31);
    EXPECT_EQ(folded[0].symbols[1], 0x2044);
    EXPECT_EQ(folded[0].symbols[2], 0x32);
    // Above U+0FB9 nothing is decomposed.
    EXPECT_EQ(folded[1].symbols[3], 1);
    EXPECT_EQ(folded[1].symbols[0], 0x1E00);
    EXPECT_EQ(folded[2].symbols[0], static_cast<s16>(0xFF21));
    EXPECT_TRUE(STD_utf8towcs("\xC3").empty()); // cut UTF-8
}

// Every unit of the range against python3's own NFKD, cut after three units.
TEST(UnicodeFolding, DecompositionsMatchAnIndependentNormaliser)
{
    const char* script = "import unicodedata\n"
                         "for c in range(0xA0, 0xFBA):\n"
                         "    d = unicodedata.normalize('NFKD', chr(c)).encode('utf-16-be')\n"
                         "    u = [int.from_bytes(d[i:i+2], 'big') for i in range(0, len(d), 2)][:3]\n"
                         "    print(c, *u)\n";
    const std::string command = "python3 -c \"" + std::string(script) + "\"";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    u32 lines = 0, differ = 0;
    char line[128];
    while (std::fgets(line, sizeof(line), pipe.get()))
    {
        unsigned code = 0, u[3] = {0, 0, 0};
        const int n = std::sscanf(line, "%u %u %u %u", &code, &u[0], &u[1], &u[2]);
        ASSERT_GE(n, 2) << line;
        intVect element;
        s32 count = 0;
        UTF16toNFD(static_cast<char16_t>(code), element, count);
        bool same = count == n - 1;
        for (int k = 0; same && k < count; ++k)
            same = static_cast<u16>(element.symbols[k]) == u[k];
        if (!same)
            ++differ;
        ++lines;
    }
    EXPECT_EQ(lines, 0xFBAu - 0xA0u);
    EXPECT_EQ(differ, 0u);
}
