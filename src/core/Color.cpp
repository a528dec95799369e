/*
 * Converts colours between four floats and one packed word, streams them and supplies shared
 * constants. Unpacking goes through the static channel getters, which the packed constructor uses
 * as well; packing goes through unitToByte. The constants are built on first call and returned by
 * reference to one shared object.
 */
#include "core/Color.h"

#include "core/archive/ArchiveMemory.h"
#include "core/math/Mathf32.h"

namespace QAN
{

namespace
{
// 1/255 as the float the packed-colour conversion has always used.
constexpr f32 ByteToUnit = 0.003921569f;

u32 unitToByte(f32 c)
{
    // Scaling by 256 and truncating restores the byte that ByteToUnit unpacked: 254 becomes about
    // 0.99608, then 254.996, then 254. 255 lands near 256, so the clamp is needed.
    return static_cast<u32>(f32_Clamp(c * 256.0f, 0.0f, 255.0f));
}
} // namespace

Color::Color(u32 rgba)
    : m_r(getRedFromU32(rgba)), m_g(getGreenFromU32(rgba)), m_b(getBlueFromU32(rgba)), m_a(getAlphaFromU32(rgba))
{
}

f32 Color::getRedFromU32(u32 rgba)
{
    return static_cast<f32>((rgba >> 24) & 0xFFu) * ByteToUnit;
}

f32 Color::getGreenFromU32(u32 rgba)
{
    return static_cast<f32>((rgba >> 16) & 0xFFu) * ByteToUnit;
}

f32 Color::getBlueFromU32(u32 rgba)
{
    return static_cast<f32>((rgba >> 8) & 0xFFu) * ByteToUnit;
}

f32 Color::getAlphaFromU32(u32 rgba)
{
    return static_cast<f32>(rgba & 0xFFu) * ByteToUnit;
}

u32 Color::getAsU32() const
{
    return (unitToByte(m_r) << 24) | (unitToByte(m_g) << 16) | (unitToByte(m_b) << 8) | unitToByte(m_a);
}

void Color::serialize(ArchiveMemory& archive)
{
    archive.serialize(m_b);
    archive.serialize(m_g);
    archive.serialize(m_r);
    archive.serialize(m_a);
}

const Color& Color::black()
{
    // Alpha is the first argument, so this is opaque black.
    static const Color c(1.0f, 0.0f, 0.0f, 0.0f);
    return c;
}

const Color& Color::white()
{
    static const Color c(1.0f, 1.0f, 1.0f, 1.0f);
    return c;
}

const Color& Color::zero()
{
    static const Color c(0.0f, 0.0f, 0.0f, 0.0f);
    return c;
}

const Color& Color::red()
{
    static const Color c(1.0f, 1.0f, 0.0f, 0.0f);
    return c;
}

const Color& Color::pink()
{
    static const Color c(1.0f, 1.0f, 0.0f, 0.5f);
    return c;
}

} // namespace QAN
