// The bind record's cooked form and the bind maths: offsets in a parent's
// frame (root, bone, procedural bone; flipped, 2D, scaled) to world values
// and back, and the initial frame with its zero-scale rule.

#include "engine/actors/Bind.h"
#include "engine/actors/BindMath.h"

#include "engine/actors/ActorTestSupport.h"

#include "core/archive/ArchiveMemory.h"
#include "core/math/Mathf32.h"
#include "core/serializer/CSerializerObjectBinary.h"

#include <gtest/gtest.h>

#include <vector>

using namespace QAN;
using namespace QANTest;

namespace
{

// Rotations go through the engine's polynomial cosine and sine, normals
// through the reciprocal-square-root estimate plus one Newton step.
constexpr f32 kTolerance = 1e-4f;

void expectVec3(const Vec3d& v, f32 x, f32 y, f32 z)
{
    EXPECT_NEAR(v.m_x, x, kTolerance);
    EXPECT_NEAR(v.m_y, y, kTolerance);
    EXPECT_NEAR(v.m_z, z, kTolerance);
}

u32 wordAt(const std::vector<u8>& bytes, size_t offset)
{
    return u32(bytes[offset]) << 24 | u32(bytes[offset + 1]) << 16 | u32(bytes[offset + 2]) << 8 | bytes[offset + 3];
}

} // namespace

TEST(BindTest, CookedFormRoundTripsAndLoadMakesInitialOffsetsCurrent)
{
    Bind source;
    source.m_parent.fromString(String8("..|lamp"));
    source.m_type = Bind::BoneName;
    source.m_typeData = 0x12345678u;
    source.m_initialPositionOffset = Vec3d(1.f, 2.f, 3.f);
    source.m_initialAngleOffset = Angle(0.5f);
    source.m_localScale = Vec2d(2.f, 4.f);
    source.m_initialLocalScale = Vec2d(7.f, 7.f);
    source.m_useParentFlip = 1;
    source.m_scalePropInherit = Bind::PropInherit_UseChild;
    source.m_useParentAlpha = 1;
    source.m_removeWithParent = 1;
    source.m_temporaryBind = 1;
    source.m_positionOffset = Vec3d(9.f, 9.f, 9.f);
    const std::vector<u8> bytes = writeCooked(source);

    // The tail: offsets, angle, local scale and the four words in order.
    const size_t n = bytes.size();
    ASSERT_GT(n, 40u);
    EXPECT_EQ(wordAt(bytes, n - 40), 0x3F800000u); // initial offset x 1.0
    EXPECT_EQ(wordAt(bytes, n - 28), 0x3F000000u); // initial angle 0.5
    EXPECT_EQ(wordAt(bytes, n - 24), 0x40000000u); // local scale x 2.0
    EXPECT_EQ(wordAt(bytes, n - 16), 1u);          // use parent flip
    EXPECT_EQ(wordAt(bytes, n - 12), 1u);          // PropInherit_UseChild
    EXPECT_EQ(wordAt(bytes, n - 8), 1u);           // use parent alpha
    EXPECT_EQ(wordAt(bytes, n - 4), 1u);           // remove with parent
    EXPECT_EQ(wordAt(bytes, n - 48), u32(Bind::BoneName));
    EXPECT_EQ(wordAt(bytes, n - 44), 0x12345678u);

    Bind read;
    ASSERT_TRUE(readCooked(read, bytes));
    String8 path;
    read.m_parent.toString(path);
    EXPECT_STREQ(path.cStr(), "..|lamp");
    EXPECT_EQ(read.m_type, Bind::BoneName);
    EXPECT_EQ(read.m_typeData, 0x12345678u);
    expectVec3(read.m_initialPositionOffset, 1.f, 2.f, 3.f);
    expectVec3(read.m_positionOffset, 1.f, 2.f, 3.f);
    EXPECT_EQ(read.m_angleOffset.ToRadians(), 0.5f);
    EXPECT_EQ(read.m_localScale, Vec2d(2.f, 4.f));
    EXPECT_EQ(read.m_initialLocalScale, Vec2d(1.f, 1.f));
    EXPECT_EQ(read.m_scalePropInherit, Bind::PropInherit_UseChild);
    EXPECT_EQ(read.m_useParentFlip, 1);
    EXPECT_EQ(read.m_useParentAlpha, 1);
    EXPECT_EQ(read.m_removeWithParent, 1);
    EXPECT_EQ(read.m_temporaryBind, 0);

    // Without post-load work the current offsets are left alone.
    Bind raw;
    ASSERT_TRUE(readCooked(raw, bytes, CSerializerObject::Property_NoPostLoad));
    expectVec3(raw.m_positionOffset, 0.f, 0.f, 0.f);

    // Cut short, the read fails cleanly.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        Bind partial;
        EXPECT_FALSE(readCooked(partial, std::vector<u8>(bytes.begin(), bytes.begin() + cut))) << cut;
    }
}

namespace
{

struct WorldCase
{
    const char* name;
    BindParentFrame frame;
    Vec3d localPos;
    f32 localAngle;
    Vec3d worldPos;
    f32 worldAngle;
};

BindParentFrame rootFrame(bool flip, bool is2D)
{
    BindParentFrame f;
    f.m_type = Bind::Root;
    f.m_pos = Vec3d(10.f, 20.f, 5.f);
    f.m_angle = MTH_PIBY2;
    f.m_scale = Vec2d(2.f, 3.f);
    f.m_flip = flip;
    f.m_is2D = is2D;
    return f;
}

BindParentFrame boneFrame(bool flip, bool is2D)
{
    BindParentFrame f;
    f.m_type = Bind::BoneName;
    f.m_pos = Vec3d(10.f, 20.f, 5.f);
    f.m_angle = 0.5f;
    f.m_scale = Vec2d(2.f, 2.f);
    f.m_bonePos = Vec2d(3.f, 4.f);
    f.m_boneAngle = MTH_PIBY2;
    f.m_flip = flip;
    f.m_is2D = is2D;
    return f;
}

BindParentFrame proceduralFrame()
{
    BindParentFrame f;
    f.m_type = Bind::ProceduralBoneName;
    // Turned a quarter, scaled (2, 3); a flip would not matter to it.
    f.m_boneTransform.m_rot = matrix2d(Vec2d(0.f, 2.f), Vec2d(-3.f, 0.f));
    f.m_boneTransform.m_pos = Vec2d(5.f, 6.f);
    f.m_boneTransform.m_z = 7.f;
    f.m_flip = true;
    return f;
}

} // namespace

TEST(BindTest, WorldCoordinatesTable)
{
    const WorldCase cases[] = {
        // v = (1, 2) * (2, 3) = (2, 6), turned a quarter: (-6, 2).
        {"root", rootFrame(false, false), Vec3d(1.f, 2.f, 0.5f), 0.25f, Vec3d(4.f, 22.f, 5.5f), MTH_PIBY2 + 0.25f},
        // The flip mirrors x: (-2, 6) turned: (-6, -2).
        {"root flipped", rootFrame(true, false), Vec3d(1.f, 2.f, 0.5f), 0.25f, Vec3d(4.f, 18.f, 5.5f), MTH_PIBY2 + 0.25f},
        // A 2D parent turns the other way and adds no depth: (6, -2).
        {"root 2D", rootFrame(false, true), Vec3d(1.f, 2.f, 0.5f), 0.25f, Vec3d(16.f, 18.f, 0.5f), MTH_PIBY2 + 0.25f},
        // Bone point (13, 24, 10); (2, 0) turned by the bone: (0, 2).
        {"bone", boneFrame(false, false), Vec3d(1.f, 0.f, 1.f), 0.1f, Vec3d(13.f, 26.f, 11.f), 0.5f + MTH_PIBY2 + 0.1f},
        // The flip mirrors y and turns the angle a into pi - a: (2, -4) turned: (4, 2).
        {"bone flipped", boneFrame(true, false), Vec3d(1.f, 2.f, 1.f), 0.1f, Vec3d(17.f, 26.f, 11.f),
         0.5f + MTH_PIBY2 + MTH_PI - 0.1f},
        {"bone 2D", boneFrame(false, true), Vec3d(1.f, 0.f, 1.f), 0.1f, Vec3d(13.f, 22.f, 1.f), 0.5f + MTH_PIBY2 + 0.1f},
        // The bone's matrix with its scale: (5, 6) + (0, 2) + (-3, 0).
        {"procedural bone", proceduralFrame(), Vec3d(1.f, 1.f, 1.f), 0.f, Vec3d(2.f, 8.f, 8.f), MTH_PIBY2},
        {"procedural bone, angle", proceduralFrame(), Vec3d(0.f, 0.f, 0.f), MTH_PI / 4, Vec3d(5.f, 6.f, 7.f), 3 * MTH_PI / 4},
    };
    for (const WorldCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Vec3d wp;
        f32 wa = 0.f;
        ASSERT_TRUE(BindMath::computeWorld(c.frame, c.localPos, c.localAngle, wp, wa));
        expectVec3(wp, c.worldPos.m_x, c.worldPos.m_y, c.worldPos.m_z);
        EXPECT_NEAR(wa, c.worldAngle, kTolerance);
    }

    BindParentFrame unknown;
    unknown.m_type = static_cast<Bind::Type>(3);
    Vec3d wp(1.f, 1.f, 1.f);
    f32 wa = 1.f;
    EXPECT_FALSE(BindMath::computeWorld(unknown, Vec3d(0.f, 0.f, 0.f), 0.f, wp, wa));
    expectVec3(wp, 1.f, 1.f, 1.f);
    EXPECT_FALSE(BindMath::computeLocal(unknown, Vec3d(0.f, 0.f, 0.f), 0.f, wp, wa));
}

TEST(BindTest, LocalCoordinatesUndoWorldCoordinates)
{
    const BindParentFrame frames[] = {rootFrame(false, false), rootFrame(true, false), rootFrame(false, true),
                                      rootFrame(true, true), proceduralFrame()};
    // A 2D parent adds no depth going out but takes its depth off coming back.
    const Vec3d local(1.5f, -2.f, 0.25f);
    const f32 angle = 0.3f;
    for (const BindParentFrame& frame : frames)
    {
        SCOPED_TRACE(testing::Message() << "type " << frame.m_type << " flip " << frame.m_flip << " 2D " << frame.m_is2D);
        Vec3d wp;
        f32 wa = 0.f;
        ASSERT_TRUE(BindMath::computeWorld(frame, local, angle, wp, wa));
        Vec3d lp;
        f32 la = 0.f;
        ASSERT_TRUE(BindMath::computeLocal(frame, wp, wa, lp, la));
        expectVec3(lp, local.m_x, local.m_y, frame.m_is2D ? local.m_z - frame.m_pos.m_z : local.m_z);
        EXPECT_NEAR(la, angle, kTolerance);
    }

    // A bone bind works about the parent's position and the bone's angle.
    BindParentFrame bone = boneFrame(false, false);
    bone.m_angle = 0.f;
    Vec3d lp;
    f32 la = 0.f;
    ASSERT_TRUE(BindMath::computeLocal(bone, Vec3d(10.f, 24.f, 6.f), MTH_PIBY2 + 0.2f, lp, la));
    // (0, 4) turned back a quarter: (4, 0), over the scale (2, 2).
    expectVec3(lp, 2.f, 0.f, 1.f);
    EXPECT_NEAR(la, 0.2f, kTolerance);

    // A zero parent scale component gives 0 instead of an infinite offset.
    BindParentFrame flat = rootFrame(false, false);
    flat.m_angle = 0.f;
    flat.m_scale = Vec2d(0.f, 2.f);
    ASSERT_TRUE(BindMath::computeLocal(flat, Vec3d(14.f, 26.f, 5.f), 0.f, lp, la));
    expectVec3(lp, 0.f, 3.f, 0.f);
}

TEST(BindTest, InitialFrameTable)
{
    // Parent at (10, 0, 2) turned a quarter, scale (2, 2): placement columns
    // (0, 2) and (-2, 0).
    const BindInitialFrame plain = BindMath::makeInitialFrame(Vec3d(10.f, 0.f, 2.f), MTH_PIBY2, false, Vec2d(2.f, 2.f));
    const BindInitialFrame flipped = BindMath::makeInitialFrame(Vec3d(10.f, 0.f, 2.f), MTH_PIBY2, true, Vec2d(2.f, 2.f));
    const BindInitialFrame zero =
        BindMath::makeInitialFrame(Vec3d(10.f, 0.f, 2.f), MTH_PIBY2, false, Vec2d(1e-5f, -2e-5f));
    const Vec3d offset(1.f, 1.f, 1.f);

    struct Case
    {
        const char* name;
        const BindInitialFrame* frame;
        Vec3d worldPos;
        f32 worldAngle;
        Vec3d childPos;
    };
    const Case cases[] = {
        {"plain", &plain, Vec3d(8.f, 2.f, 3.f), MTH_PIBY2, Vec3d(8.f, 2.f, 3.f)},
        // Positions drop the flip; the angle follows the mirrored axis.
        {"flipped", &flipped, Vec3d(8.f, 2.f, 3.f), -MTH_PIBY2, Vec3d(8.f, 2.f, 3.f)},
        // A zero scale puts the child on the parent; the child's own initial
        // position uses the unscaled axes.
        {"zero scale", &zero, Vec3d(10.f, 0.f, 2.f), MTH_PIBY2, Vec3d(9.f, 1.f, 3.f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BindMath::isZeroScale(c.frame->m_scale), c.frame == &zero);
        Vec3d wp;
        f32 wa = 0.f;
        BindMath::computeWorldInitial(*c.frame, offset, 0.f, wp, wa);
        expectVec3(wp, c.worldPos.m_x, c.worldPos.m_y, c.worldPos.m_z);
        EXPECT_NEAR(wa, c.worldAngle, kTolerance);
        const Vec3d child = BindMath::initialChildPos(*c.frame, offset);
        expectVec3(child, c.childPos.m_x, c.childPos.m_y, c.childPos.m_z);
    }
    EXPECT_FALSE(BindMath::isZeroScale(Vec2d(3e-5f, 0.f)));

    // Local initial coordinates undo the world ones for a scaled frame.
    const BindInitialFrame skew = BindMath::makeInitialFrame(Vec3d(-4.f, 3.f, 1.f), 0.7f, false, Vec2d(1.5f, 0.5f));
    Vec3d wp;
    f32 wa = 0.f;
    BindMath::computeWorldInitial(skew, Vec3d(2.f, -1.f, 0.5f), 0.4f, wp, wa);
    Vec3d lp;
    f32 la = 0.f;
    BindMath::computeLocalInitial(skew, wp, wa, lp, la);
    expectVec3(lp, 2.f, -1.f, 0.5f);
    EXPECT_NEAR(la, 0.4f, kTolerance);
}
