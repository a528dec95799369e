#pragma once

// A bitmap font of printable ASCII glyphs with varied advances, built in
// memory for the text benchmarks (no file, no texture).

#include "engine/display/FontTemplate.h"

namespace qkbench
{

inline QAN::FontTemplate makeBenchFont()
{
    QAN::FontTemplate font;
    font.m_common.m_lineHeight = 24;
    font.m_common.m_scaleW = font.m_common.m_scaleH = 256;
    font.m_pages.resize(1);
    for (int c = 32; c < 127; ++c)
    {
        QAN::FontTemplate::Char glyph;
        glyph.m_id = c;
        glyph.m_width = 10;
        glyph.m_height = 20;
        glyph.m_advanceX = 8 + c % 5;
        font.m_chars.push_back(glyph);
    }
    font.buildCharsDesc();
    return font;
}

} // namespace qkbench
