#include "core/Log.h"
#include "core/math/vec3d.h"
#include "engine/AdaptersInterfaces/WorldViewProj.h"

#include <gtest/gtest.h>

namespace
{

using namespace QAN;
using SIMDSoftware::simd::loadXYZW;
using Matrix44 = WorldViewProj::Matrix44;

Matrix44 translation(f32 x, f32 y, f32 z)
{
    Matrix44 m;
    m.setIdentity();
    m.setTranslation(Vec3d(x, y, z));
    return m;
}

Matrix44 scale(f32 s)
{
    Matrix44 m;
    m.setIdentity();
    m.mulScale(Vec3d(s, s, s));
    return m;
}

Matrix44 product(const Matrix44& a, const Matrix44& b)
{
    Matrix44 m;
    m.mul44(a, b);
    return m;
}

// p x M for the point (x, y, z, 1), divided by w.
Vec3d transformPoint(const Matrix44& m, const Vec3d& p)
{
    f32 out[4];
    for (u32 c = 0; c < 4; ++c)
        out[c] = p.m_x * m.m_lines[0].m_F[c] + p.m_y * m.m_lines[1].m_F[c] + p.m_z * m.m_lines[2].m_F[c] + m.m_lines[3].m_F[c];
    return Vec3d(out[0] / out[3], out[1] / out[3], out[2] / out[3]);
}

TEST(WorldViewProj, ProductsAreComputedOnlyWhenAnInputChanged)
{
    WorldViewProj wvp;
    // Nothing is computed at construction and every product is the identity.
    for (const Matrix44* m : {&wvp.getWorldView(), &wvp.getViewProj(), &wvp.getWorldViewProj(), &wvp.getViewProjInv(), &wvp.getViewNoTProjInv()})
        EXPECT_EQ(*m, Matrix44::identity());
    EXPECT_EQ(wvp.getComputeCount(), 0u);

    const Matrix44 view = translation(1.0f, 2.0f, 3.0f);
    const Matrix44 proj = scale(2.0f);
    wvp.setView(view);
    wvp.setProj(proj);
    const Matrix44 inverseBefore = wvp.getViewProjInv(); // view x proj, then its inverse
    EXPECT_EQ(wvp.getComputeCount(), 2u);

    // A world change leaves view x projection and both inverses valid.
    wvp.setWorld(translation(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(wvp.getViewProjInv(), inverseBefore);
    EXPECT_EQ(wvp.getViewProj(), product(view, proj));
    EXPECT_EQ(wvp.getComputeCount(), 2u);
    EXPECT_EQ(wvp.getWorldView(), product(translation(5.0f, 0.0f, 0.0f), view));
    EXPECT_EQ(wvp.getComputeCount(), 3u);

    // A projection change leaves world x view valid; world x view x proj
    // refreshes view x proj once, which a later read reuses.
    wvp.setProj(scale(3.0f));
    wvp.getWorldView();
    EXPECT_EQ(wvp.getComputeCount(), 3u);
    EXPECT_EQ(wvp.getWorldViewProj(), product(translation(5.0f, 0.0f, 0.0f), product(view, scale(3.0f))));
    EXPECT_EQ(wvp.getComputeCount(), 5u);
    EXPECT_EQ(wvp.getViewProj(), product(view, scale(3.0f)));
    EXPECT_EQ(wvp.getComputeCount(), 5u);

    // A view change makes world x view stale again.
    wvp.setView(translation(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(wvp.getWorldView(), translation(5.0f, 0.0f, 1.0f));
    EXPECT_EQ(wvp.getComputeCount(), 6u);

    // The view's translation is dropped from the directions' inverse.
    const Matrix44& noT = wvp.getViewNoTProjInv();
    const Matrix44 expected = scale(1.0f / 3.0f);
    for (u32 r = 0; r < 4; ++r)
        for (u32 c = 0; c < 4; ++c)
            EXPECT_NEAR(noT.m_lines[r].m_F[c], expected.m_lines[r].m_F[c], 1e-6f) << r << "," << c;
}

TEST(WorldViewProj, PopRestoresThePushedStateExactly)
{
    WorldViewProj wvp;
    const Matrix44 view = translation(1.0f, 2.0f, 3.0f);
    const Matrix44 proj = scale(2.0f);
    wvp.setView(view);
    wvp.setProj(proj);
    wvp.setWorld(translation(0.5f, 0.0f, 0.0f));
    const Matrix44 wvpBefore = wvp.getWorldViewProj();
    const Matrix44 invBefore = wvp.getViewProjInv();

    wvp.push();
    wvp.setView(translation(-7.0f, 0.0f, 0.0f));
    wvp.setProj(scale(4.0f));
    wvp.getWorldViewProj();
    wvp.getViewProjInv();
    wvp.pop();

    EXPECT_EQ(wvp.getStackDepth(), 0u);
    EXPECT_EQ(wvp.getView(), view);
    EXPECT_EQ(wvp.getProj(), proj);
    EXPECT_EQ(wvp.getWorldViewProj(), wvpBefore);
    EXPECT_EQ(wvp.getViewProjInv(), invBefore);
    EXPECT_EQ(wvp.getWorldView(), product(translation(0.5f, 0.0f, 0.0f), view));

    // A pop without a push keeps the current state and every product.
    const u32 computed = wvp.getComputeCount();
    LogSilencer silence;
    wvp.pop();
    EXPECT_EQ(wvp.getStackDepth(), 0u);
    EXPECT_EQ(wvp.getView(), view);
    EXPECT_EQ(wvp.getWorldViewProj(), wvpBefore);
    EXPECT_EQ(wvp.getComputeCount(), computed);
}

TEST(WorldViewProj, OrthographicProjectionMapsTheScreenRectangle)
{
    WorldViewProj wvp;
    wvp.setProjOrtho(0.0f, 640.0f, 480.0f, 0.0f);
    const struct
    {
        Vec3d in, out;
    } cases[] = {
        {Vec3d(0.0f, 0.0f, 0.0f), Vec3d(-1.0f, 1.0f, 0.5f)},
        {Vec3d(640.0f, 480.0f, 0.0f), Vec3d(1.0f, -1.0f, 0.5f)},
        {Vec3d(320.0f, 240.0f, -1.0f), Vec3d(0.0f, 0.0f, 0.0f)},
        {Vec3d(320.0f, 240.0f, 1.0f), Vec3d(0.0f, 0.0f, 1.0f)},
    };
    for (const auto& c : cases)
    {
        const Vec3d out = transformPoint(wvp.getWorldViewProj(), c.in);
        EXPECT_TRUE(out.IsEqual(c.out, 1e-6f)) << c.in.m_x << "," << c.in.m_y << "," << c.in.m_z << " -> " << out.m_x << ","
                                               << out.m_y << "," << out.m_z;
    }
}

} // namespace
