/*
 * Animates the glyph quads of a text after a preset. update turns elapsed time into m_ratio, a
 * strength from 0 to 1, and apply then changes one glyph at a time, using its seed to vary speed
 * and phase so that neighbours do not move in step. apply is const and reads the time and strength
 * update left behind, so update has to run first for a glyph to show the current step. zoomAlpha
 * and fade ignore m_ratio: the first follows m_time directly, the second depends on where the
 * glyph lies in the area.
 */
#include "engine/display/FontEffect.h"

#include "engine/display/FontEffectList_Template.h"

#include <algorithm>
#include <cmath>

namespace QAN
{

namespace
{
constexpr f32 kTwoPi = 6.28318530717958647692f;

u32 withAlpha(u32 color, u32 alpha)
{
    return (color & 0xFFFFFF00u) | (alpha & 0xFFu);
}

// Edge-fade alpha into a byte: 256 x a held to 0..255, truncated.
u32 fadeByte(f32 a)
{
    // 0.5 gives 128, and 1.0 gives 256, held to 255. The clamp comes before the cast because
    // converting a negative float to u32 is undefined.
    return u32(std::min(255.0f, std::max(0.0f, 256.0f * a)));
}

f32 lerp(f32 a, f32 b, f32 f)
{
    return a + f * (b - a);
}
} // namespace

void FontEffect::update(f32 dt)
{
    if (!m_active || !m_params)
        return;
    const FontEffect_Template& p = *m_params;
    // A static preset holds full strength and its time stands still, so it does not finish by
    // itself.
    if (p.m_static)
    {
        m_ratio = 1.0f;
        return;
    }
    m_time += dt;
    // Clearing m_active makes later updates return at once, while m_finished records that the
    // effect ran to its end.
    const auto finish = [this]() {
        m_ratio = 0.0f;
        m_finished = true;
        m_active = false;
    };
    if (p.m_type == FontEffect_Template::zoomAlpha)
    {
        // Each glyph times its own pop; the effect only ends.
        if (m_time > p.m_timeFadeInStart + p.m_speedMax)
            finish();
        return;
    }
    // With a fade-in from 1 to 3, time 2 gives 0.5; with a fade-out from 5 to 7, time 6 gives (6 -
    // 7) / (5 - 7) = 0.5. Each division is reached only when the time lies inside its window, so
    // the window cannot be empty. A fade-out start of -1 holds full strength for good.
    const f32 t = m_time;
    if (t < p.m_timeFadeInStart)
        m_ratio = 0.0f;
    else if (t < p.m_timeFadeInEnd)
        m_ratio = (t - p.m_timeFadeInStart) / (p.m_timeFadeInEnd - p.m_timeFadeInStart);
    else if (t < p.m_timeFadeOutStart || p.m_timeFadeOutStart == -1.0f)
        m_ratio = 1.0f;
    else if (t < p.m_timeFadeOutEnd)
        m_ratio = (t - p.m_timeFadeOutEnd) / (p.m_timeFadeOutStart - p.m_timeFadeOutEnd);
    else
        finish();
}

void FontEffect::apply(Vec3d& p0, Vec3d& p1, Vec3d& p2, Vec3d& p3, Vec2d& uv0, Vec2d& uv1, Vec2d& uv2, Vec2d& uv3,
                       u32& colorLeft, u32& colorRight, f32 seed, const Vec2d& area, const Vec3d& clipOffset) const
{
    if (!m_params)
        return;
    const FontEffect_Template& p = *m_params;
    if (p.m_static)
    {
        // Only the fraction is kept, so a seed of 0.7 shifted by 0.5 wraps to 0.2. A negative
        // result or NaN fails the test and becomes 0.
        f32 whole = 0.0f;
        seed = std::modf(seed + p.m_staticSeed, &whole);
        if (!(seed > 0.0f && seed < 1.0f))
            seed = 0.0f;
    }
    // The apply routines take the corners as one array; copied in and out so
    // the caller's four separate corners stay its own.
    Vec3d corners[4] = {p0, p1, p2, p3};
    Vec2d uvs[4] = {uv0, uv1, uv2, uv3};
    // Speed is in cycles per unit of time, and the seed both picks it between the two limits and
    // shifts the start of the wave.
    const f32 speed = p.m_speedMin + seed * (p.m_speedMax - p.m_speedMin);
    const f32 s = std::sin(kTwoPi * (seed + m_time * speed));
    // Maps the sine from -1..1 onto m_min..m_max: limits of 2 and 6 with a sine of 0 give 4.
    const f32 amplitude = p.m_min + (p.m_max - p.m_min) * (1.0f + s) * 0.5f;
    switch (p.m_type)
    {
    case FontEffect_Template::shiftY:
        for (Vec3d& c : corners)
            c.m_y += m_ratio * amplitude;
        break;
    case FontEffect_Template::scale:
        scaleApply(corners, 1.0f + m_ratio * amplitude);
        break;
    case FontEffect_Template::rotate:
        // m_value is the widest swing in radians; the signed sine turns the glyph both ways.
        rotateApply(corners, m_ratio * p.m_value * s);
        break;
    case FontEffect_Template::zoomAlpha:
        zoomAlphaApply(corners, colorLeft, colorRight, seed);
        break;
    case FontEffect_Template::fade:
        fadeApply(corners, uvs, colorLeft, colorRight, area, clipOffset);
        break;
    default:
        // clampY and anything else leave the glyph as it is.
        break;
    }
    p0 = corners[0];
    p1 = corners[1];
    p2 = corners[2];
    p3 = corners[3];
    uv0 = uvs[0];
    uv1 = uvs[1];
    uv2 = uvs[2];
    uv3 = uvs[3];
}

void FontEffect::scaleApply(Vec3d* corners, f32 factor) const
{
    // Scaling about the mean of the corners keeps the glyph in place while its size changes.
    Vec3d centre(0.0f, 0.0f, 0.0f);
    for (u32 i = 0; i < 4; ++i)
    {
        centre.m_x += corners[i].m_x * 0.25f;
        centre.m_y += corners[i].m_y * 0.25f;
        centre.m_z += corners[i].m_z * 0.25f;
    }
    for (u32 i = 0; i < 4; ++i)
    {
        corners[i].m_x = centre.m_x + factor * (corners[i].m_x - centre.m_x);
        corners[i].m_y = centre.m_y + factor * (corners[i].m_y - centre.m_y);
        corners[i].m_z = centre.m_z + factor * (corners[i].m_z - centre.m_z);
    }
}

void FontEffect::rotateApply(Vec3d* corners, f32 angle) const
{
    f32 cx = 0.0f, cy = 0.0f;
    for (u32 i = 0; i < 4; ++i)
    {
        cx += corners[i].m_x * 0.25f;
        cy += corners[i].m_y * 0.25f;
    }
    const f32 c = std::cos(angle), s = std::sin(angle);
    for (u32 i = 0; i < 4; ++i)
    {
        // Both offsets are taken before either coordinate is written, since the new y also needs
        // the old x. The z coordinate stays as it was.
        const f32 dx = corners[i].m_x - cx, dy = corners[i].m_y - cy;
        corners[i].m_x = cx + c * dx - s * dy;
        corners[i].m_y = cy + s * dx + c * dy;
    }
}

void FontEffect::zoomAlphaApply(Vec3d* corners, u32& colorLeft, u32& colorRight, f32 seed) const
{
    const FontEffect_Template& p = *m_params;
    // For this effect the speed fields are durations: seed 0 lasts m_speedMin and seed 1 lasts
    // m_speedMax, which is why update waits for m_speedMax.
    const f32 duration = p.m_speedMin + seed * (p.m_speedMax - p.m_speedMin);
    f32 t = m_time - p.m_timeFadeInStart;
    if (t < 0.0f)
        return;
    // Holding the time at the duration keeps a glyph in its last pose while others still run. An
    // m_value of 1 plays the pop backwards.
    t = std::min(t, duration);
    if (p.m_value == 1.0f)
        t = duration - t;
    // The turning point falls at 90 to 95 percent of the duration, depending on the seed. A zero
    // duration makes it 0, so the first branch and its division by k are not entered.
    const f32 k = (0.05f * seed + 0.9f) * duration;
    f32 factor, alpha;
    if (t < k)
    {
        // Falls from 1 to 0, so the scale eases from 1 + m_max to 1 + m_min as the glyph fades in.
        // The other branch starts at 1 + m_min and settles at 1, so the two meet without a jump.
        const f32 u = (k - t) / k;
        factor = 1.0f + p.m_min + (p.m_max - p.m_min) * u * u;
        alpha = 1.0f - u * u;
    }
    else
    {
        // A glyph whose peak is its end has nothing after it.
        const f32 u = duration > k ? (t - k) / (duration - k) : 0.0f;
        factor = 1.0f + p.m_min * (1.0f - u * u);
        alpha = 1.0f;
    }
    scaleApply(corners, factor);
    colorLeft = withAlpha(colorLeft, u32(s32(255.0f * alpha)));
    // The right side takes the whole left colour, RGB included.
    colorRight = colorLeft;
}

void FontEffect::fadeApply(Vec3d* corners, Vec2d* uvs, u32& colorLeft, u32& colorRight, const Vec2d& area,
                           const Vec3d& clipOffset) const
{
    const FontEffect_Template& p = *m_params;
    const f32 W = area.m_x;
    // Moves the edges into the area's coordinates, where 0 is its left border and W its right one.
    const f32 xl = corners[0].m_x + clipOffset.m_x;
    const f32 xr = corners[1].m_x + clipOffset.m_x;
    f32 L = p.m_lengthLeft, R = p.m_lengthRight;
    if (L + R > W && L + R > 0.0f)
    {
        // Bands that do not fit shrink in proportion: lengths 80 and 120 in a width of 100 become
        // 40 and 60.
        const f32 share = W / (L + R);
        L *= share;
        R *= share;
    }
    if (xr < 0.0f)
    {
        colorLeft = withAlpha(colorLeft, fadeByte(p.m_alphaLeft));
        colorRight = withAlpha(colorRight, fadeByte(p.m_alphaLeft));
    }
    else if (xl > W)
    {
        colorLeft = withAlpha(colorLeft, fadeByte(p.m_alphaRight));
        colorRight = withAlpha(colorRight, fadeByte(p.m_alphaRight));
    }
    else if (L > 0.00001f && xl < L)
    {
        const f32 glyphWidth = corners[1].m_x - corners[0].m_x;
        if (xl < 0.0f)
        {
            // Cut at the edge, not squeezed: the texture moves with it.
            colorLeft = withAlpha(colorLeft, fadeByte(p.m_alphaLeft));
            if (glyphWidth != 0.0f)
            {
                // The texture loses the same share as the quad: a glyph 10 wide with xl at -4
                // gives up 40 percent of its texture width. Corners 0 and 3 are the left side, so
                // both move.
                const f32 du = (uvs[1].m_x - uvs[0].m_x) * (-xl) / glyphWidth;
                uvs[0].m_x += du;
                uvs[3].m_x += du;
            }
            // xl is negative here, so subtracting it brings the left side to the border.
            corners[0].m_x -= xl;
            corners[3].m_x -= xl;
        }
        else
            colorLeft = withAlpha(colorLeft, fadeByte(lerp(p.m_alphaLeft, p.m_alphaMidLeft, xl / L)));
        colorRight = withAlpha(colorRight, fadeByte(xr < L ? lerp(p.m_alphaLeft, p.m_alphaMidLeft, xr / L)
                                                           : p.m_alphaMidLeft));
    }
    else if (R > 0.00001f && W - xr < R)
    {
        const f32 glyphWidth = corners[1].m_x - corners[0].m_x;
        if (xr > W)
        {
            colorRight = withAlpha(colorRight, fadeByte(p.m_alphaRight));
            if (glyphWidth != 0.0f)
            {
                // Mirrors the left cut, with corners 1 and 2 pulled back to W.
                const f32 du = (uvs[1].m_x - uvs[0].m_x) * (xr - W) / glyphWidth;
                uvs[1].m_x -= du;
                uvs[2].m_x -= du;
            }
            corners[1].m_x -= xr - W;
            corners[2].m_x -= xr - W;
        }
        else
            colorRight = withAlpha(colorRight, fadeByte(lerp(p.m_alphaRight, p.m_alphaMidRight, (W - xr) / R)));
        colorLeft = withAlpha(colorLeft, fadeByte(W - xl < R ? lerp(p.m_alphaRight, p.m_alphaMidRight, (W - xl) / R)
                                                             : p.m_alphaMidRight));
    }
    else
    {
        // Between the bands alpha runs from one middle value to the other: with W 100 and bands of
        // 20, x = 50 lies at 30 / 60, halfway. A middle too narrow to divide by takes the mean.
        const f32 M = W - L - R;
        if (M > 0.00001f)
        {
            colorLeft = withAlpha(colorLeft, fadeByte(lerp(p.m_alphaMidLeft, p.m_alphaMidRight, (xl - L) / M)));
            colorRight = withAlpha(colorRight, fadeByte(lerp(p.m_alphaMidLeft, p.m_alphaMidRight, (xr - L) / M)));
        }
        else
        {
            const u32 mean = fadeByte((p.m_alphaMidLeft + p.m_alphaMidRight) * 0.5f);
            colorLeft = withAlpha(colorLeft, mean);
            colorRight = withAlpha(colorRight, mean);
        }
    }
}

} // namespace QAN
