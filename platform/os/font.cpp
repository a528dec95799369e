/*
 * Turns UTF-8 text into cells of a glyph sheet, one character per call: bytes are decoded to a
 * code, the code becomes a glyph index, and the index gives the texel position and the advance.
 * The sheet is converted once from rows of hex digits to tiled I8 texels, on the first request,
 * and later calls share that copy.
 */
#include "platform/os/FontSheetData.h"
#include "platform/os/os.h"

#include <mutex>
#include <vector>

namespace os
{

namespace
{
const FontHeader kFontHeader = {u16(FONT_CELL),        u16(FONT_CELL), u16(FONT_SHEET_WIDTH), u16(FONT_SHEET_HEIGHT),
                                FONT_SHEET_I8,         0x20,           0xFF,                  u16(FONT_COLUMNS)};

u8 fontHexDigit(char c) { return u8(c >= 'a' ? c - 'a' + 10 : c - '0'); }

// The generated rows laid out as I8 tiles of 8 x 4 texels, built once.
const std::vector<u8>& fontTiledSheet()
{
    static std::vector<u8> sheet;
    static std::once_flag once;
    std::call_once(once, [] {
        sheet.assign(FONT_SHEET_WIDTH * FONT_SHEET_HEIGHT, 0);
        const u32 tilesX = FONT_SHEET_WIDTH / 8;
        for (u32 y = 0; y < FONT_SHEET_HEIGHT; ++y)
            for (u32 x = 0; x < FONT_SHEET_WIDTH; ++x)
            {
                const u8 v = fontHexDigit(kFontSheetRows[y][x]);
                // A tile holds 32 bytes in rows of 8, and the sheet is 40 tiles wide. Texel x = 9,
                // y = 5 falls in tile 1 * 40 + 1 = 41, at byte 41 * 32 + 1 * 8 + 1 = 1321. The
                // factor 17 stretches 0..15 evenly over 0..255.
                sheet[((y / 4) * tilesX + x / 8) * 32 + (y % 4) * 8 + x % 8] = u8(v * 17);
            }
    });
    return sheet;
}

// Glyph index of a Latin-1 code, or -1 when the sheet has none.
s32 fontGlyphOf(u32 code)
{
    if (code >= 0x20 && code <= 0x7E)
        return s32(code - 0x20);
    // The upper block follows the 96 cells of 0x20..0x7F, so 0xA0 is glyph 96 and 0xFF is glyph
    // 191.
    if (code >= 0xA0 && code <= 0xFF)
        return s32(code - 0xA0 + 96);
    return -1;
}

// Decodes one UTF-8 character; `length` bytes long. Malformed: U+FFFD, one byte.
u32 fontDecode(const u8* p, u32& length)
{
    length = 1;
    if (p[0] < 0x80)
        return p[0];
    u32 need = 0, code = 0, least = 0;
    if ((p[0] & 0xE0) == 0xC0)
        need = 1, code = p[0] & 0x1F, least = 0x80;
    else if ((p[0] & 0xF0) == 0xE0)
        need = 2, code = p[0] & 0x0F, least = 0x800;
    else if ((p[0] & 0xF8) == 0xF0)
        need = 3, code = p[0] & 0x07, least = 0x10000;
    else
        return 0xFFFD;
    for (u32 i = 1; i <= need; ++i)
    {
        // A NUL or any non-continuation byte ends the sequence early.
        if ((p[i] & 0xC0) != 0x80)
            return 0xFFFD;
        code = (code << 6) | (p[i] & 0x3F);
    }
    // Refuses overlong forms, surrogates and values beyond Unicode. The bytes C0 80 give code 0,
    // below the least value 0x80, so the answer is U+FFFD and length stays 1.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0xFFFD;
    length = need + 1;
    return code;
}
} // namespace

const FontHeader& getFontHeader() { return kFontHeader; }

const u8* getFontSheet() { return fontTiledSheet().data(); }

u32 getFontSheetSize() { return u32(fontTiledSheet().size()); }

const char* getFontTexture(const char* text, const u8** sheet, s32* cellX, s32* cellY, s32* width)
{
    // Stays in place at the end of the text too, where the cell of "?" is reported with width 0.
    s32 glyph = fontGlyphOf('?');
    s32 advance = 0;
    const char* next = text;
    if (text != nullptr && *text != '\0')
    {
        u32 length = 1;
        const u32 code = fontDecode(reinterpret_cast<const u8*>(text), length);
        next = text + length;
        if (code == '\t')
        {
            glyph = fontGlyphOf(' ');
            advance = 4 * kFontAdvance[glyph];
        }
        else
        {
            const s32 found = fontGlyphOf(code);
            glyph = found >= 0 ? found : glyph;
            advance = kFontAdvance[glyph];
        }
    }
    if (sheet != nullptr)
        *sheet = getFontSheet();
    if (cellX != nullptr)
        *cellX = s32((u32(glyph) % FONT_COLUMNS) * FONT_CELL);
    if (cellY != nullptr)
        *cellY = s32((u32(glyph) / FONT_COLUMNS) * FONT_CELL);
    if (width != nullptr)
        *width = advance;
    return next;
}

} // namespace os
