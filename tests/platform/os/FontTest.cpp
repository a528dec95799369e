// The system font: UTF-8 glyph lookup and the sheet as an I8 texture.

#include "platform/gx/gx.h"
#include "platform/os/FontSheetData.h"
#include "platform/os/os.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Looks up one character below 0x100 the way callers do, through UTF-8 text, and returns its
// width. For 0xE9 the two bytes are 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9. ASCII has to go as a
// single byte: 'A' in the two-byte form would be C1 81, the overlong encoding that the test below
// expects to show as a question mark.
s32 cellOf(u32 latin1, s32& x, s32& y)
{
    const char text[3] = {char(0xC0 | (latin1 >> 6)), char(0x80 | (latin1 & 0x3F)), 0};
    const char ascii[2] = {char(latin1), 0};
    s32 w = 0;
    os::getFontTexture(latin1 < 0x80 ? ascii : text, nullptr, &x, &y, &w);
    return w;
}
} // namespace

TEST(OsFont, GlyphLookupDecodesUtf8AndShowsTheRestAsQuestionMarks)
{
    // The expected cells come from lookups of plain characters, so the table holds no sheet
    // coordinates that a new layout would break.
    s32 qx, qy, ax, ay, ex, ey, sx, sy;
    const s32 qw = cellOf('?', qx, qy);
    const s32 aw = cellOf('A', ax, ay);
    const s32 ew = cellOf(0xE9, ex, ey);
    const s32 sw = cellOf(' ', sx, sy);
    struct Case
    {
        const char* name;
        const char* text;
        u32 consumed;
        s32 x, y, width;
    };
    // Well-formed characters without a glyph are consumed whole, while a malformed sequence
    // consumes one byte, so the next lookup starts at the byte after it. The split literals keep
    // the "A" out of the hex escape before it, as A is a hex digit too.
    const Case cases[] = {
        {"ASCII", "A+", 1, ax, ay, aw},
        {"Latin-1 in two bytes", "\xC3\xA9!", 2, ex, ey, ew},
        {"outside Latin-1", "\xE2\x82\xAC", 3, qx, qy, qw},
        {"four-byte character", "\xF0\x9F\x8E\xB5", 4, qx, qy, qw},
        {"stray continuation byte", "\x80" "A", 1, qx, qy, qw},
        {"invalid byte", "\xFF", 1, qx, qy, qw},
        {"sequence cut by the end", "\xC3", 1, qx, qy, qw},
        {"sequence cut by a plain byte", "\xE2\x82" "A", 1, qx, qy, qw},
        {"overlong encoding", "\xC1\x81", 1, qx, qy, qw},
        {"surrogate", "\xED\xA0\x80", 1, qx, qy, qw},
        {"control character", "\x01", 1, qx, qy, qw},
        {"C1 control", "\xC2\x85", 2, qx, qy, qw},
        {"tab", "\t", 1, sx, sy, 4 * sw},
        {"end of text", "", 0, qx, qy, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const u8* sheet = nullptr;
        // Starting at -1 makes an output that the lookup leaves unwritten fail its comparison.
        s32 x = -1, y = -1, w = -1;
        const char* next = os::getFontTexture(c.text, &sheet, &x, &y, &w);
        EXPECT_EQ(next, c.text + c.consumed);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(sheet, os::getFontSheet());
    }
    // Packs x and y into one number to compare cells. Without these two checks, a lookup that
    // answered every character with the question mark's cell would pass most of the table.
    EXPECT_NE(ax * 1000 + ay, qx * 1000 + qy);
    EXPECT_NE(ex * 1000 + ey, ax * 1000 + ay);
}

TEST(OsFont, EveryGlyphLiesInsideItsCellAndTheSheetSamplesAsI8)
{
    const os::FontHeader& h = os::getFontHeader();
    // I8 stores one byte per texel, so the byte size equals width times height.
    ASSERT_EQ(u32(h.sheetWidth) * h.sheetHeight, os::getFontSheetSize());
    EXPECT_EQ(h.sheetFormat, u16(gx::TexFmt_I8));
    EXPECT_EQ(os::getFontSheetSize(), gx::getTexBufferSize(h.sheetWidth, h.sheetHeight, gx::TexFmt_I8, false, 0));
    for (u32 g = 0; g < os::FONT_GLYPH_COUNT; ++g)
    {
        // Glyphs run from 0x20 to 0x7F, then from 0xA0 on, with nothing stored for 0x80 to 0x9F.
        // Glyph 33 is 0x41, and glyph 169 is 0xA0 + 73 = 0xE9.
        const u32 code = g < 96 ? 0x20 + g : 0xA0 + g - 96;
        const u32 x0 = (g % os::FONT_COLUMNS) * os::FONT_CELL, y0 = (g / os::FONT_COLUMNS) * os::FONT_CELL;
        u32 ink = 0, edge = 0;
        for (u32 y = 0; y < os::FONT_CELL; ++y)
            for (u32 x = 0; x < os::FONT_CELL; ++x)
            {
                const bool on = os::kFontSheetRows[y0 + y][x0 + x] != '0';
                ink += on;
                // Counts ink in the cell's last column and row, which must stay empty to keep
                // neighbouring glyphs apart.
                edge += on && (x == os::FONT_CELL - 1 || y == os::FONT_CELL - 1);
            }
        const bool blank = code == 0x20 || code == 0xA0;
        EXPECT_EQ(ink == 0, blank) << "glyph 0x" << std::hex << code;
        EXPECT_EQ(edge, 0u) << "glyph 0x" << std::hex << code << " runs into the next cell";
        EXPECT_GT(os::kFontAdvance[g], 0) << std::hex << code;
        EXPECT_LE(os::kFontAdvance[g], os::FONT_CELL) << std::hex << code;
    }

    // The tiled sheet drawn 1:1 through the graphics stand-in gives back the rows.
    gx::init();
    // Maps one unit to one pixel with y pointing down: x 0 to 640 becomes -1 to 1, and y 0 to 456
    // becomes 1 to -1.
    const f32 proj[4][4] = {{2.0f / 640, 0, 0, -1}, {0, -2.0f / 456, 0, 1}, {0, 0, 1, -1}, {0, 0, 0, 1}};
    gx::setProjection(proj, gx::Projection_Orthographic);
    gx::setZMode(false, gx::Compare_Always, false);
    gx::clearVertexDescriptors();
    gx::setVertexDescriptor(gx::Attribute_Position, gx::Input_Direct);
    gx::setVertexDescriptor(gx::Attribute_TexCoord0, gx::Input_Direct);
    gx::setVertexFormat(gx::Attribute_Position, 3, gx::Component_F32, 0);
    gx::setVertexFormat(gx::Attribute_TexCoord0, 2, gx::Component_F32, 0);
    gx::TexObject sheet;
    gx::initTexObject(sheet, os::getFontSheet(), os::getFontSheetSize(), h.sheetWidth, h.sheetHeight, gx::TexFmt_I8,
                      gx::Wrap_Clamp, gx::Wrap_Clamp, false);
    // Nearest filtering gives each pixel one unblended texel, which the exact comparison below
    // needs.
    gx::initTexObjectLod(sheet, gx::Filter_Near, gx::Filter_Near, 0, 0, 0);
    gx::loadTexObject(sheet, 0);
    gx::setTexGenCount(1);
    gx::setTexCoordGen(0, gx::TexGen_Mtx2x4, gx::TexGenSrc_Tex0, gx::TEX_MATRIX_IDENTITY);
    gx::setTevStageCount(1);
    gx::setTevOrder(0, 0, 0, gx::Channel_None);
    // With the other three inputs zero, the stage passes the texture colour through unchanged.
    gx::setTevColorIn(0, gx::CC_Zero, gx::CC_Zero, gx::CC_Zero, gx::CC_TexC);
    gx::setTevAlphaIn(0, gx::CA_Zero, gx::CA_Zero, gx::CA_Zero, gx::CA_TexA);
    const f32 w = h.sheetWidth, hh = h.sheetHeight;
    gx::begin(gx::Primitive_Quads, 4);
    gx::vertexPosition(0.0f, 0.0f, 0.0f);
    gx::vertexTexCoord(0.0f, 0.0f);
    gx::vertexPosition(w, 0.0f, 0.0f);
    gx::vertexTexCoord(1.0f, 0.0f);
    gx::vertexPosition(w, hh, 0.0f);
    gx::vertexTexCoord(1.0f, 1.0f);
    gx::vertexPosition(0.0f, hh, 0.0f);
    gx::vertexTexCoord(0.0f, 1.0f);
    gx::end();
    u32 wrong = 0;
    for (u32 y = 0; y < h.sheetHeight; ++y)
        for (u32 x = 0; x < h.sheetWidth; ++x)
        {
            const char c = os::kFontSheetRows[y][x];
            // Each row character is a hex digit for a 4-bit level, widened to 8 bits by 17: '0'
            // gives 0, 'a' gives 170 and 'f' gives 255.
            const u32 v = u32(c >= 'a' ? c - 'a' + 10 : c - '0') * 17;
            wrong += (gx::peekColor(x, y) >> 24) != v;
        }
    EXPECT_EQ(wrong, 0u);
}
