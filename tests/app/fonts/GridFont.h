#pragma once

// A font whose every glyph is 10 units wide and 10 high at size 10, so text
// widths are ten times the character count: what text layout tests measure
// against.

#include "engine/display/FontTemplate.h"

namespace QANTest
{

inline QAN::FontTemplate makeGridFont()
{
    QAN::FontTemplate font;
    font.m_common.m_lineHeight = 10;
    font.m_common.m_base = 8;
    font.m_common.m_scaleW = font.m_common.m_scaleH = 256;
    font.m_pages.resize(1);
    const auto add = [&font](int code) {
        QAN::FontTemplate::Char glyph;
        glyph.m_id = code;
        glyph.m_width = 8;
        glyph.m_height = 8;
        glyph.m_advanceX = 10;
        font.m_chars.push_back(glyph);
    };
    for (int c = 32; c < 127; ++c)
        add(c);
    for (int c = 0xC0; c < 0x100; ++c)
        add(c);
    font.buildCharsDesc();
    return font;
}

inline const QAN::FontTemplate& gridFont()
{
    static const QAN::FontTemplate font = makeGridFont();
    return font;
}

} // namespace QANTest
