// The font template: reading in both cooked forms, its completion (glyph
// lookup, page paths, one texture per page), lookups with their fallbacks,
// widths with the fixed advance, scales, and the fonts the reader refuses.

#include "FontTestSupport.h"

#include "core/Log.h"
#include "core/strings/StringID.h"

#include <cstring>
#include <string>
#include <utility>

using namespace QAN;
using namespace FontTest;

TEST(FontTemplate, ClassIdentityAnswersItsBases)
{
    FontTemplate font;
    EXPECT_EQ(font.GetObjectClassCRC(), 0x433A0C96u);
    for (u32 crc : {0x433A0C96u, 0xD640A4ACu, 0xCA5ECDC2u})
        EXPECT_TRUE(FontTemplate::IsClassCRCStatic(crc)) << std::hex << crc;
    EXPECT_FALSE(FontTemplate::IsClassCRCStatic(0x5261948Bu));
    EXPECT_EQ(FontEffectList_Template::GetClassCRCStatic(), 0x5261948Bu);
}

TEST(FontTemplate, WidthsLookupsAndScalesInBothForms)
{
    for (bool inPlace : {false, true})
    {
        SCOPED_TRACE(inPlace ? "load in place" : "binary");
        const TemplatePtr<FontTemplate> font = readCooked<FontTemplate>(cookFont(fixtureFont(), inPlace), inPlace);
        ASSERT_TRUE(font);
        font->buildCharsDesc();
        // A repeated id gives the later glyph.
        ASSERT_NE(font->getCharDesc('B'), nullptr);
        EXPECT_EQ(font->getCharDesc('B')->m_advanceX, 9);
        EXPECT_EQ(font->getCharDesc('Z'), font->getCharDesc('?'));
        EXPECT_EQ(font->getCharDesc('\t'), nullptr);

        const char e9 = char(0xE9); // signed: -23
        struct Case
        {
            const char* text;
            char size, lo, hi;
            f32 width;
        } cases[] = {
                {"", 0, 0, 0, 0.0f},
                {"\t", 0, 0, 0, 0.0f},                 // a missing control code adds nothing
                {"Z", 0, 0, 0, 6.0f},                  // a missing letter: '?' plus the outline
                {"B", 0, 0, 0, 10.0f},
                {"1111", '0', '0', '9', 28.0f},        // fixed '0' over the digits
                {"8888", '0', '0', '9', 28.0f},
                {"1111", 0, 0, 0, 16.0f},
                {"A1", '0', '0', '9', 15.0f},          // letters keep their own advance
                {"AB", '0', '0', 0, 14.0f},            // maximum 0 bounds nothing
                {"B", '0', e9, 0, 7.0f},               // the settings compare signed
                {"\xC3(", 0, 0, 0, 12.0f},             // U+FFFD, then the byte read again
                {"\xC3", 0, 0, 0, 6.0f},               // a sequence cut by the end
        };
        for (const Case& c : cases)
            EXPECT_FLOAT_EQ(font->getTextWidth(String8(c.text), c.size, c.lo, c.hi), c.width)
                    << "'" << c.text << "' " << int(c.size) << " " << int(c.lo) << " " << int(c.hi);

        EXPECT_FLOAT_EQ(font->getScale(-1.0f), 1.0f);
        EXPECT_FLOAT_EQ(font->getScale(0.0f), 0.0f);
        EXPECT_FLOAT_EQ(font->getScale(20.0f), 2.0f);
        EXPECT_FLOAT_EQ(font->getScaledHeight(-1.0f), 10.0f);
        EXPECT_FLOAT_EQ(font->getScaledHeight(25.0f), 25.0f);
        EXPECT_FLOAT_EQ(font->getScaledTextWidth(String8("B"), 20.0f, 0, 0, 0), 20.0f);
    }
}

TEST(FontTemplate, CompletionJoinsBarePagesToItsDirectoryAndKeepsOneTexturePerPage)
{
    const TemplatePtr<FontTemplate> font = readCooked<FontTemplate>(cookFont(fixtureFont(), false), false);
    ASSERT_TRUE(font);
    font->setFile(Path("enginedata/fonts/fixture.fnt"));
    EXPECT_TRUE(font->onTemplateLoaded(0));
    ASSERT_EQ(font->m_pages.size(), 2u);
    EXPECT_STREQ(font->m_pages[0].m_texture.toString8().cStr(), "enginedata/fonts/fixture_0.tga");
    EXPECT_STREQ(font->m_pages[1].m_texture.toString8().cStr(), "textures/elsewhere_1.tga");
    EXPECT_EQ(font->m_textures.size(), 2u);
    EXPECT_EQ(font->getCharDesc('A')->m_page, 1);
    font->onTemplateDelete(0);
    EXPECT_EQ(font->getResourceContainer(), nullptr);
}

TEST(FontTemplate, ReaderRefusesBrokenFonts)
{
    LogSilencer silence;
    const std::vector<u8> good = cookFont(fixtureFont(), false);
    const std::string font = fixtureFont();
    auto replaced = [&](const char* from, const char* to) {
        std::string text = font;
        text.replace(text.find(from), std::strlen(from), to);
        return cookFont(text, false);
    };
    struct Case
    {
        const char* what;
        std::vector<u8> bytes;
    } cases[] = {
            {"zero line height", replaced("lineHeight=10", "lineHeight=0")},
            {"negative page width", replaced("scaleW=64", "scaleW=-64")},
            {"zero page height", replaced("scaleH=32", "scaleH=0")},
            {"glyph on a page past the count", replaced("xadvance=7 page=1", "xadvance=7 page=2")},
            {"glyph on a negative page", replaced("xadvance=7 page=1", "xadvance=7 page=-1")},
            {"empty file", {}},
    };
    for (Case& c : cases)
        EXPECT_FALSE(readCooked<FontTemplate>(c.bytes, false)) << c.what;

    // Cut anywhere (inside the info, the common block, the page list, the
    // glyph list): never read.
    for (size_t cut = 0; cut < good.size(); cut += 3)
        EXPECT_FALSE(readCooked<FontTemplate>(std::vector<u8>(good.begin(), good.begin() + long(cut)), false))
                << "cut at " << cut;
    // Hostile counts: the page count (2, before page id 0) and the glyph
    // count (7, before the id of '?') raised far beyond the bytes.
    auto wordAt = [&](size_t i) {
        return u32(good[i]) << 24 | u32(good[i + 1]) << 16 | u32(good[i + 2]) << 8 | u32(good[i + 3]);
    };
    for (const auto& [count, next] : {std::pair<u32, u32>{2u, 0u}, std::pair<u32, u32>{7u, 63u}})
    {
        size_t at = 0;
        while (at + 8 <= good.size() && !(wordAt(at) == count && wordAt(at + 4) == next))
            ++at;
        ASSERT_LE(at + 8, good.size()) << "count " << count << " not found";
        std::vector<u8> hostile = good;
        hostile[at] = 0x7F;
        EXPECT_FALSE(readCooked<FontTemplate>(hostile, false)) << "count " << count;
    }
}
