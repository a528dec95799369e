#pragma once

// The system font's glyphs as tools/fontsheet/fontsheet.sh renders them:
// rows of the sheet as hex digits of coverage (0 none .. f full), and the
// advance width of each glyph. Glyph g is cell (g % 16, g / 16); glyphs are
// the characters 0x20..0x7F then 0xA0..0xFF.

#include "core/Types.h"

namespace os
{

inline constexpr u32 FONT_CELL = 20;
inline constexpr u32 FONT_COLUMNS = 16;
inline constexpr u32 FONT_GLYPH_COUNT = 192;
inline constexpr u32 FONT_SHEET_WIDTH = FONT_CELL * FONT_COLUMNS;
inline constexpr u32 FONT_SHEET_HEIGHT = FONT_CELL * (FONT_GLYPH_COUNT / FONT_COLUMNS);

extern const char* const kFontSheetRows[FONT_SHEET_HEIGHT];
extern const u8 kFontAdvance[FONT_GLYPH_COUNT];

} // namespace os
