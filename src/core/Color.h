#pragma once

#include "core/Types.h"

namespace QAN
{

class ArchiveMemory;

// Colour of four floats, nominally 0 to 1 each (not enforced).
class Color
{
public:
    Color() : m_r(0.0f), m_g(0.0f), m_b(0.0f), m_a(0.0f) {}
    // Alpha comes first.
    Color(f32 a, f32 r, f32 g, f32 b) : m_r(r), m_g(g), m_b(b), m_a(a) {}
    // Red in bits 24-31, green 16-23, blue 8-15, alpha 0-7.
    explicit Color(u32 rgba);
    Color(const Color&) = default;
    Color& operator=(const Color&) = default;

    f32 getRed() const { return m_r; }
    f32 getGreen() const { return m_g; }
    f32 getBlue() const { return m_b; }
    f32 getAlpha() const { return m_a; }
    void setRed(f32 r) { m_r = r; }
    void setGreen(f32 g) { m_g = g; }
    void setBlue(f32 b) { m_b = b; }
    void setAlpha(f32 a) { m_a = a; }

    bool operator==(const Color& c) const { return m_r == c.m_r && m_g == c.m_g && m_b == c.m_b && m_a == c.m_a; }
    bool operator!=(const Color& c) const { return !(*this == c); }

    static f32 getRedFromU32(u32 rgba);
    static f32 getGreenFromU32(u32 rgba);
    static f32 getBlueFromU32(u32 rgba);
    static f32 getAlphaFromU32(u32 rgba);
    // Each component times 256, clamped to [0, 255] and truncated; packed as
    // red << 24 | green << 16 | blue << 8 | alpha.
    u32 getAsU32() const;

    // Four floats in the order blue, green, red, alpha.
    void serialize(ArchiveMemory& archive);
    static constexpr u32 ArchiveMinBytes = 16;

    static const Color& black();
    static const Color& white();
    static const Color& zero();
    static const Color& red();
    static const Color& pink();

    f32 m_r;
    f32 m_g;
    f32 m_b;
    f32 m_a;
};

} // namespace QAN
