// Font effects: the strength envelope, the static seed, each kind's change
// of a glyph quad, and the preset list (reading, refusal, lookup).

#include "FontTestSupport.h"

#include "core/Log.h"
#include "core/strings/StringID.h"
#include "engine/display/FontEffect.h"

#include <cmath>

using namespace QAN;
using namespace FontTest;

namespace
{
// A unit glyph quad from x0 to x1 (top at y 1), texture 0..1, white.
struct Quad
{
    // The corners run clockwise from the top left: p[0] top left, p[1] top right, p[2] bottom
    // right, p[3] bottom left. The texture points use the same order, with v growing downwards
    // while y grows upwards.
    explicit Quad(f32 x0 = 0.0f, f32 x1 = 1.0f)
        : p{Vec3d(x0, 1.0f, 0.0f), Vec3d(x1, 1.0f, 0.0f), Vec3d(x1, 0.0f, 0.0f), Vec3d(x0, 0.0f, 0.0f)},
          uv{Vec2d(0.0f, 0.0f), Vec2d(1.0f, 0.0f), Vec2d(1.0f, 1.0f), Vec2d(0.0f, 1.0f)}
    {
    }
    // Changes the corners, texture points and both colours in place, so a second call would work
    // on an already changed quad. The zero default area serves the kinds whose tests pass no area;
    // the fade test passes a real one.
    void apply(const FontEffect& e, f32 seed, const Vec2d& area = Vec2d(0.0f, 0.0f))
    {
        e.apply(p[0], p[1], p[2], p[3], uv[0], uv[1], uv[2], uv[3], left, right, seed, area, Vec3d(0.0f, 0.0f, 0.0f));
    }
    // Measured along the top edge as a difference of x, so it gives the width only while that edge
    // is level. The rotate case compares corner positions instead.
    f32 width() const { return p[1].m_x - p[0].m_x; }
    Vec3d p[4];
    Vec2d uv[4];
    // Opaque white. The low byte is the alpha and the upper three bytes are the colour, which is
    // why the tests mask with 0xFF or shift by 8.
    u32 left = 0xFFFFFFFFu;
    u32 right = 0xFFFFFFFFu;
};

// Builds a running effect by hand, without a start call. It keeps only the address of params, so
// the template must outlive the effect, and later edits to the template show through. The tests
// below use this to switch the kind or the lengths under one effect.
FontEffect started(const FontEffect_Template& params, f32 time = 0.0f)
{
    FontEffect e;
    e.m_params = &params;
    e.m_active = true;
    e.m_time = time;
    return e;
}
} // namespace

// The steps add up to times 0.5, 1.5, 2.5, 3.5 and 4.25. At 1.5 the fade-in from 1 to 2 is half
// done, and at 3.5 the fade-out from 3 to 4 is half done. Only the last step passes 4, which ends
// the effect and makes it inactive.
TEST(FontEffect, EnvelopeFollowsTheFadeTimes)
{
    FontEffect_Template ramp;
    ramp.m_type = FontEffect_Template::shiftY;
    ramp.m_timeFadeInStart = 1.0f;
    ramp.m_timeFadeInEnd = 2.0f;
    ramp.m_timeFadeOutStart = 3.0f;
    ramp.m_timeFadeOutEnd = 4.0f;
    struct Step
    {
        f32 dt, ratio;
        bool finished;
    } steps[] = {{0.5f, 0.0f, false}, {1.0f, 0.5f, false}, {1.0f, 1.0f, false},
                 {1.0f, 0.5f, false}, {0.75f, 0.0f, true}};
    FontEffect e = started(ramp);
    for (const Step& s : steps)
    {
        e.update(s.dt);
        EXPECT_FLOAT_EQ(e.m_ratio, s.ratio) << "at " << e.m_time;
        EXPECT_EQ(e.m_finished, s.finished) << "at " << e.m_time;
        EXPECT_EQ(e.m_active, !s.finished) << "at " << e.m_time;
    }

    // A negative fade-out start means the effect has no end: after 100 s it is still at full
    // strength, although the fade-out end of 4 s is long past.
    FontEffect_Template forever = ramp;
    forever.m_timeFadeOutStart = -1.0f;
    FontEffect kept = started(forever);
    for (int i = 0; i < 100; ++i)
        kept.update(1.0f);
    EXPECT_FLOAT_EQ(kept.m_ratio, 1.0f);
    EXPECT_FALSE(kept.m_finished);

    // With the fade-in times left at their defaults, a single frame must already reach full
    // strength.
    FontEffect_Template instant;
    instant.m_timeFadeOutStart = -1.0f;
    FontEffect at = started(instant);
    at.update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(at.m_ratio, 1.0f);

    // A static effect ignores the clock. The 10 s step would carry a moving effect past its end at
    // 4 s; here the time stays 0 and the strength is full.
    FontEffect_Template still = ramp;
    still.m_static = 1;
    FontEffect fixed = started(still);
    fixed.update(10.0f);
    EXPECT_FLOAT_EQ(fixed.m_ratio, 1.0f);
    EXPECT_FLOAT_EQ(fixed.m_time, 0.0f);
}

TEST(FontEffect, OscillatingKindsMoveScaleAndTurnTheQuad)
{
    // Speed 0: s = sin(2 pi seed); seed 0.25 gives s = 1, the top of the swing.
    FontEffect_Template p;
    p.m_speedMin = p.m_speedMax = 0.0f;
    p.m_min = 2.0f;
    p.m_max = 4.0f;
    p.m_value = 0.5f;
    FontEffect e = started(p);
    // update is not called here, so the strength is set by hand. At 0.5 each kind must apply half
    // of its change, which shows that the ratio scales the result.
    e.m_ratio = 0.5f;

    p.m_type = FontEffect_Template::shiftY;
    // At the top of the swing the shift is m_max, 4, halved by the ratio to 2. The top edge goes
    // from 1 to 3 and the bottom edge from 0 to 2.
    Quad shifted;
    shifted.apply(e, 0.25f);
    EXPECT_FLOAT_EQ(shifted.p[0].m_y, 1.0f + 0.5f * 4.0f);
    EXPECT_FLOAT_EQ(shifted.p[2].m_y, 0.5f * 4.0f);

    p.m_type = FontEffect_Template::scale;
    // The width grows from 1 to 3 and the quad spans -1 to 2. The two x values still add up to 1,
    // so the centre has stayed at 0.5.
    Quad scaled;
    scaled.apply(e, 0.25f);
    EXPECT_FLOAT_EQ(scaled.width(), 1.0f + 0.5f * 4.0f);
    EXPECT_FLOAT_EQ(scaled.p[0].m_x + scaled.p[1].m_x, 1.0f); // about the centre

    p.m_type = FontEffect_Template::rotate;
    Quad turned;
    turned.apply(e, 0.25f);
    // The angle comes from m_value, not from m_min and m_max: 0.5 times the ratio 0.5 is 0.25
    // radians, anticlockwise about the quad's centre (0.5, 0.5).
    const f32 angle = 0.5f * 0.5f;
    EXPECT_NEAR(turned.p[1].m_x, 0.5f + std::cos(angle) * 0.5f - std::sin(angle) * 0.5f, 1e-6f);
    EXPECT_NEAR(turned.p[1].m_y, 0.5f + std::sin(angle) * 0.5f + std::cos(angle) * 0.5f, 1e-6f);

    // For this kind apply must leave the corners and the colour as they were.
    p.m_type = FontEffect_Template::clampY;
    Quad same;
    same.apply(e, 0.25f);
    EXPECT_FLOAT_EQ(same.p[0].m_y, 1.0f);
    EXPECT_FLOAT_EQ(same.width(), 1.0f);
    EXPECT_EQ(same.left, 0xFFFFFFFFu);

    // Static: seed' = frac(seed + staticSeed); 0.9 + 0.35 gives 0.25 again,
    // 0.5 + 0.5 gives 1, which becomes 0 (s = 0, the middle of the swing).
    p.m_type = FontEffect_Template::shiftY;
    p.m_static = 1;
    p.m_staticSeed = 0.35f;
    e.m_ratio = 1.0f;
    Quad wrapped;
    wrapped.apply(e, 0.9f);
    EXPECT_NEAR(wrapped.p[2].m_y, 4.0f, 1e-5f);
    p.m_staticSeed = 0.5f;
    Quad whole;
    whole.apply(e, 0.5f);
    // With s = 0 the shift is the mean of m_min 2 and m_max 4, so the bottom edge moves from 0 to
    // 3 at full strength.
    EXPECT_NEAR(whole.p[2].m_y, 3.0f, 1e-5f);
}

// Each glyph's duration lies between m_speedMin and m_speedMax, chosen by its seed, and counts
// from m_timeFadeInStart. Up to the peak the extra width falls from m_max 3 to m_min 0.5. Halfway
// to the peak a quarter of the 2.5 between them is left, giving 2.125, with alpha at three
// quarters.
TEST(FontEffect, ZoomAlphaPeaksWithinEachGlyphsDuration)
{
    FontEffect_Template p;
    p.m_type = FontEffect_Template::zoomAlpha;
    p.m_timeFadeInStart = 1.0f;
    p.m_speedMin = 1.0f;
    p.m_speedMax = 2.0f;
    p.m_min = 0.5f;
    p.m_max = 3.0f;
    struct Case
    {
        f32 seed, value, time, width;
        u32 alpha;
    } cases[] = {
            {0.0f, 0.0f, 1.0f + 0.9f, 1.5f, 255},        // seed 0: peak at 90 % of speedMin
            {0.0f, 0.0f, 1.0f + 0.45f, 1.0f + 0.5f + 2.5f * 0.25f, 191},
            {1.0f, 0.0f, 1.0f + 1.9f, 1.5f, 255},        // seed 1: peak at 95 % of speedMax
            {0.0f, 0.0f, 1.0f + 5.0f, 1.0f, 255},        // held at the end of its duration
            {0.0f, 0.0f, 1.0f, 4.0f, 0},                 // the start: enlarged, transparent
            {0.0f, 1.0f, 1.0f, 1.0f, 255},               // backwards: starts at full size
            {0.0f, 1.0f, 2.0f, 4.0f, 0},                 // and ends enlarged, transparent
            {0.0f, 0.0f, 0.5f, 1.0f, 255},               // before its start: untouched
    };
    for (const Case& c : cases)
    {
        p.m_value = c.value;
        // The time is set directly and update is not called, so each case stands alone and apply
        // must work out the zoom from the time and the seed.
        const FontEffect e = started(p, c.time);
        Quad q;
        q.apply(e, c.seed);
        EXPECT_NEAR(q.width(), c.width, 1e-5f) << "seed " << c.seed << " time " << c.time << " value " << c.value;
        EXPECT_EQ(q.left & 0xFFu, c.alpha) << "seed " << c.seed << " time " << c.time << " value " << c.value;
        EXPECT_EQ(q.right, q.left);
    }
    // The effect ends once the longest glyph is done.
    FontEffect e = started(p);
    // The longest glyph ends at 3 s: start 1 plus m_speedMax 2. At 2.9 s the effect must still
    // run; at 3.1 s it is over.
    e.update(2.9f);
    EXPECT_TRUE(e.m_active);
    e.update(0.2f);
    EXPECT_TRUE(e.m_finished);
    EXPECT_FALSE(e.m_active);
}

TEST(FontEffect, FadeCutsAtTheEdgesAndSharesShortAreas)
{
    FontEffect_Template p;
    p.m_type = FontEffect_Template::fade;
    p.m_alphaLeft = 0.0f;
    p.m_alphaMidLeft = 1.0f;
    p.m_lengthLeft = 20.0f;
    p.m_alphaRight = 0.0f;
    p.m_alphaMidRight = 1.0f;
    p.m_lengthRight = 20.0f;
    FontEffect e = started(p);
    const Vec2d area(100.0f, 10.0f);

    // Half out of the left edge: cut there, the texture moved with the cut.
    Quad cut(-5.0f, 5.0f);
    cut.apply(e, 0.0f, area);
    EXPECT_FLOAT_EQ(cut.p[0].m_x, 0.0f);
    EXPECT_FLOAT_EQ(cut.p[3].m_x, 0.0f);
    EXPECT_FLOAT_EQ(cut.p[1].m_x, 5.0f);
    EXPECT_FLOAT_EQ(cut.uv[0].m_x, 0.5f);
    EXPECT_FLOAT_EQ(cut.uv[3].m_x, 0.5f);
    EXPECT_FLOAT_EQ(cut.uv[1].m_x, 1.0f);
    EXPECT_EQ(cut.left & 0xFFu, 0u);
    EXPECT_EQ(cut.right & 0xFFu, 64u); // 256 x 5 / 20
    EXPECT_EQ(cut.left >> 8, 0xFFFFFFu);

    // When both lengths together exceed the width of 100 they shrink in proportion: 150 and 50
    // become 75 and 25. At x 80 the right zone has 20 of its 25 left, so alpha is 0.8 of 256, cut
    // to 204; at 85 it has 15 left, which gives 153.
    struct Case
    {
        f32 lengthLeft, lengthRight, x0, x1;
        u32 left, right;
    } cases[] = {
            {20, 20, -20, -10, 0, 0},        // wholly left of the area
            {20, 20, 110, 120, 0, 0},        // wholly right
            {20, 20, 40, 60, 255, 255},      // the middle
            {150, 50, 80, 85, 204, 153},     // zones 75 and 25: in the right one
            {150, 50, 60, 65, 204, 221},     // ... and in the left one: 60 / 75, 65 / 75
            {60, 60, 50, 50, 255, 255},      // zones 50 and 50 meet: the mean of the mid alphas
    };
    for (const Case& c : cases)
    {
        // The effect reads its template through the pointer, so the new lengths take hold without
        // starting it again.
        p.m_lengthLeft = c.lengthLeft;
        p.m_lengthRight = c.lengthRight;
        Quad q(c.x0, c.x1);
        q.apply(e, 0.0f, area);
        EXPECT_EQ(q.left & 0xFFu, c.left) << c.lengthLeft << " " << c.lengthRight << " " << c.x0;
        EXPECT_EQ(q.right & 0xFFu, c.right) << c.lengthLeft << " " << c.lengthRight << " " << c.x0;
    }
}

TEST(FontEffectList, ReadsPresetsFindsTheFirstByNameAndRefusesUnknownKinds)
{
    LogSilencer silence;
    // The name bounce appears twice with different kinds, so finding shiftY below shows that the
    // lookup returns the earlier preset.
    const char* presets = "effect bounce type=shiftY min=-3 max=3\n"
                          "effect fade type=fade static=1 lengthLeft=40 alphaLeft=0\n"
                          "effect bounce type=scale\n";
    for (bool inPlace : {false, true})
    {
        const TemplatePtr<FontEffectList_Template> list =
                readCooked<FontEffectList_Template>(cookEffects(presets, inPlace), inPlace);
        ASSERT_TRUE(list);
        ASSERT_EQ(list->m_effects.size(), 3u);
        const FontEffect_Template* bounce = list->get(StringID("bounce"));
        ASSERT_NE(bounce, nullptr);
        EXPECT_EQ(bounce->m_type, FontEffect_Template::shiftY);
        EXPECT_FLOAT_EQ(bounce->m_min, -3.0f);
        EXPECT_FLOAT_EQ(bounce->m_timeFadeOutStart, -1.0f); // the default, cooked
        const FontEffect_Template* fade = list->get(StringID("fade"));
        ASSERT_NE(fade, nullptr);
        EXPECT_EQ(fade->m_static, 1);
        EXPECT_FLOAT_EQ(fade->m_lengthLeft, 40.0f);
        EXPECT_EQ(list->get(StringID("missing")), nullptr);
        EXPECT_EQ(list->get(StringID()), nullptr);
    }
    const std::vector<u8> good = cookEffects(presets, false);
    // cookEffects expects the parser to accept type 6, so the refusal has to come from the reader.
    EXPECT_FALSE(readCooked<FontEffectList_Template>(cookEffects("effect odd type=6\n", false), false));
    // Each cut is shorter than the full data, so no prefix may be read as a complete list.
    for (size_t cut = 0; cut < good.size(); cut += 5)
        EXPECT_FALSE(readCooked<FontEffectList_Template>(std::vector<u8>(good.begin(), good.begin() + long(cut)), false))
                << "cut at " << cut;
    std::vector<u8> hostile = good;
    // The preset count (3) is the first word after the class id and version.
    size_t at = 0;
    // Searches byte by byte for a big-endian 3 and stops at the first match. If there is none, at
    // + 4 ends up past the size and the assertion below stops the test before the write.
    while (at + 4 <= hostile.size() && !(hostile[at] == 0 && hostile[at + 1] == 0 && hostile[at + 2] == 0 && hostile[at + 3] == 3))
        ++at;
    ASSERT_LE(at + 4, hostile.size());
    // Setting the top byte turns the count 3 into 0x40000003, over a billion presets. The reader
    // must refuse it rather than trust the number.
    hostile[at] = 0x40;
    EXPECT_FALSE(readCooked<FontEffectList_Template>(hostile, false));
}
