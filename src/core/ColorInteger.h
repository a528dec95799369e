#pragma once

#include "core/Types.h"

namespace QAN
{

class ArchiveMemory;

// Colour packed in one word: red in bits 24-31, green 16-23, blue 8-15, alpha
// 0-7. The channels are read and written by shifts on the word, never through
// a byte view of memory, so the layout is the same on every host.
class ColorInteger
{
public:
    ColorInteger() : m_color(0) {}
    explicit ColorInteger(u32 rgba) : m_color(rgba) {}
    ColorInteger(u8 r, u8 g, u8 b, u8 a)
        : m_color((static_cast<u32>(r) << 24) | (static_cast<u32>(g) << 16) | (static_cast<u32>(b) << 8) | a)
    {
    }

    u32 getAsU32() const { return m_color; }
    void setFromU32(u32 rgba) { m_color = rgba; }

    u8 getRed() const { return static_cast<u8>(m_color >> 24); }
    u8 getGreen() const { return static_cast<u8>(m_color >> 16); }
    u8 getBlue() const { return static_cast<u8>(m_color >> 8); }
    u8 getAlpha() const { return static_cast<u8>(m_color); }
    void setRed(u8 v) { setByte(24, v); }
    void setGreen(u8 v) { setByte(16, v); }
    void setBlue(u8 v) { setByte(8, v); }
    void setAlpha(u8 v) { setByte(0, v); }

    bool operator==(const ColorInteger& c) const { return m_color == c.m_color; }
    bool operator!=(const ColorInteger& c) const { return m_color != c.m_color; }

    // One u32 rotated right by 8: the bytes alpha, red, green, blue.
    void serialize(ArchiveMemory& archive);
    static constexpr u32 ArchiveMinBytes = 4;

    u32 m_color;

private:
    void setByte(u32 shift, u8 v) { m_color = (m_color & ~(0xFFu << shift)) | (static_cast<u32>(v) << shift); }
};

} // namespace QAN
