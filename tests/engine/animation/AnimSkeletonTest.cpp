/*
 * Builds small skeletons from text sources and checks how bones are ordered, posed and moved, and
 * how polyline points follow them. Posing takes two steps in a fixed order: the rest pose is
 * turned into global positions and angles, then the end step derives each bone's axis and its
 * length. Whole-character transforms work on bones already posed and record the same move in the
 * shared global data. The last argument of the posing and transform calls chooses between all
 * bones (0) and the minimal list (1).
 */
#include "engine/animation/AnimSkeleton.h"

#include "AnimModelTestSupport.h"
#include "engine/animation/AnimPolyline.h"
#include "engine/animation/AnimPolylineBank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace QAN;
using QANTest::loadSkeleton;
using QANTest::restPose;

namespace
{

// Turns the evaluation order back into readable names by comparing ids, since the bones are
// matched by StringID and not by text. A bone missing from the given names is skipped, so callers
// list every name they expect.
std::vector<std::string> orderedNames(const AnimSkeleton& skeleton, const std::vector<std::string>& names)
{
    std::vector<std::string> out;
    for (AnimBone* bone : skeleton.m_BonesOrdered)
        for (const std::string& name : names)
            if (bone->m_Name == StringID(name.c_str()))
                out.push_back(name);
    return out;
}

// Relative closeness, for results of the estimated square roots and the fast
// sine-cosine.
void expectNear(const Vec2d& got, const Vec2d& want, const char* what)
{
    // The tolerance grows with the expected point: for (4, 2) it is 7e-5. The added 1 keeps it at
    // 1e-5 for the origin, where a purely relative tolerance would be zero.
    const f32 tolerance = 1e-5f * (1.f + std::fabs(want.m_x) + std::fabs(want.m_y));
    EXPECT_NEAR(got.m_x, want.m_x, tolerance) << what;
    EXPECT_NEAR(got.m_y, want.m_y, tolerance) << what;
}

// root at (3, 4); arm one unit right of it, turned a quarter turn; hand at
// the arm's end.
const char* const s_armSource = "bone root\n"
                                "rest 0 0 0 3 4 0 0 1 1 1\n"
                                "bone arm parent root\n"
                                "rest 0 0 0 1 0 1.5707964 2 2 1 0.5\n"
                                "bone hand parent arm\n"
                                "rest 0 0 0 1 0 0 0 1 1 1\n";

// Poses the three-bone arm before each test. Indices follow the source, so 0 is the root, 1 the
// arm and 2 the hand.
class PosedSkeleton : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(loadSkeleton(s_armSource, m_skeleton));
        m_dyn = restPose(m_skeleton);
        m_skeleton.ComputeBonesGlobalPos(&m_dyn, 0);
        // This must come after the global positions: it builds the axes from the angles and scales
        // that the previous call has settled.
        m_skeleton.ComputeBonesEnd(&m_dyn, 0, 0);
        // Clears the mirror flag, origin and x axis, so that each test reads only the changes made
        // by its own transforms.
        m_global.reset();
    }

    AnimSkeleton m_skeleton;
    SafeArray<AnimBoneDyn> m_dyn;
    AnimGlobalData m_global;
};

} // namespace

TEST(AnimSkeleton, EvaluationOrderPutsAncestorsFirstAndSwapsTheRoot)
{
    const std::vector<std::string> names = {"A", "B", "C", "root"};
    AnimSkeleton plain;
    ASSERT_TRUE(loadSkeleton("bone C parent A\nbone B parent A\nbone A\n", plain));
    // The source lists C, B, A, but A is the parent of both and has to come first. C and B then
    // keep their source order.
    EXPECT_EQ(orderedNames(plain, names), (std::vector<std::string>{"A", "C", "B"}));
    // The root index counts in source order, not evaluation order: A is third in the source, hence
    // 2. Below, C is entry 0 in the source but sits at place 1 in the evaluation order.
    EXPECT_EQ(plain.getRootIndex(), 2);
    EXPECT_EQ(plain.m_BonesCurFrame[0].m_OrderedIndex, 1);

    // With "root" as B: a swap with the first entry, not a move.
    AnimSkeleton rooted;
    ASSERT_TRUE(loadSkeleton("bone C parent A\nbone root parent A\nbone A\n", rooted));
    // Before the swap the order would be A, C, root. Exchanging the two ends gives root, C, A,
    // whereas moving the root to the front would have given root, A, C.
    EXPECT_EQ(orderedNames(rooted, names), (std::vector<std::string>{"root", "C", "A"}));
    EXPECT_EQ(rooted.getRootIndex(), 1);

    EXPECT_EQ(rooted.getBoneIndex(StringID("C")), 0);
    EXPECT_EQ(rooted.getBoneIndex(StringID("nobody")), -1);
    AnimPolyline* polyline = nullptr;
    EXPECT_FALSE(rooted.getPolyline(StringID("any"), polyline));
    AnimSkeleton empty;
    // With no bones there is no root, and -1 says so; callers must test for it before indexing.
    EXPECT_EQ(empty.getRootIndex(), -1);
}

// The points hang on z and sibling, whose parents lead through y and x up to the root. The shared
// ancestors must appear once each, and "other", which carries no point, must stay out of the list
// and without the flag.
TEST(AnimSkeleton, MinimalListHoldsTheRootAndThePolylineChains)
{
    AnimSkeleton skeleton;
    ASSERT_TRUE(loadSkeleton("bone root\nbone x parent root\nbone y parent x\nbone z parent y\n"
                             "bone sibling parent y\nbone other parent root\n"
                             "polyline line\npoint p0 0 0 z\npoint p1 0 0 sibling\n",
                             skeleton));
    std::vector<std::string> minimal;
    for (AnimBone* bone : skeleton.m_BonesMinimumUpdateOrdered)
    {
        for (const char* name : {"root", "x", "y", "z", "sibling", "other"})
            if (bone->m_Name == StringID(name))
                minimal.push_back(name);
        EXPECT_TRUE(bone->m_PatchFlags & AnimBone::MinimalUpdateFlag);
    }
    EXPECT_EQ(minimal, (std::vector<std::string>{"root", "x", "y", "z", "sibling"}));
    EXPECT_FALSE(skeleton.m_BonesCurFrame[5].m_PatchFlags & AnimBone::MinimalUpdateFlag);
    AnimPolyline* polyline = nullptr;
    ASSERT_TRUE(skeleton.getPolyline(StringID("line"), polyline));
    // The point holds a direct pointer into the skeleton's bone array, here to z at index 3, so it
    // depends on that array staying in place.
    EXPECT_EQ(polyline->m_PolylinePointList[0].m_BonePtr, &skeleton.m_BonesCurFrame[3]);
}

// The root's scale is 1, so the arm lands at (3 + 1, 4). The hand's offset of 1 becomes 2 under
// the arm's x scale, and the quarter turn points it down: (4, 4 - 2).
TEST_F(PosedSkeleton, LocalToGlobalStretchesOffsetsByTheParentScaleOnly)
{
    expectNear(m_dyn[0].m_Pos, Vec2d(3.f, 4.f), "root");
    expectNear(m_dyn[1].m_Pos, Vec2d(4.f, 4.f), "arm");
    // The arm's x scale 2 stretches the hand's offset; its angle turns it
    // (clockwise on screen: y = -x sin).
    expectNear(m_dyn[2].m_Pos, Vec2d(4.f, 2.f), "hand");
    EXPECT_NEAR(m_dyn[2].m_Angle, 1.5707964f, 1e-6f);
    // The angle passes from arm to hand but the scale does not: the hand keeps its own 1 although
    // its parent has 2.
    EXPECT_FLOAT_EQ(m_dyn[2].m_Scale.m_x, 1.f);
    // End step: the arm's axis is its x scale along its angle.
    expectNear(m_dyn[1].m_XAxe, Vec2d(0.f, -2.f), "arm axis");
    EXPECT_FLOAT_EQ(m_dyn[1].m_XAxeLenght, 2.f);
}

TEST_F(PosedSkeleton, CharacterTransforms)
{
    const SafeArray<AnimBoneDyn> before = m_dyn;

    // A unit scale must leave the positions exactly as they were, hence the comparison without a
    // tolerance.
    m_skeleton.Scale(&m_dyn, Vec2d(1.f, 1.f), m_global, 0);
    EXPECT_EQ(m_global.m_mirror, 0);
    for (u32 i = 0; i < m_dyn.size(); ++i)
        EXPECT_EQ(m_dyn[i].m_Pos, before[i].m_Pos);

    m_skeleton.Scale(&m_dyn, Vec2d(-1.f, 1.f), m_global, 0);
    EXPECT_EQ(m_global.m_mirror, 1);
    EXPECT_FLOAT_EQ(m_global.m_xAxis.m_x, -1.f);
    for (u32 i = 0; i < m_dyn.size(); ++i)
    {
        EXPECT_EQ(m_dyn[i].m_Pos.m_x, -before[i].m_Pos.m_x);
        EXPECT_EQ(m_dyn[i].m_XAxe.m_x, -before[i].m_XAxe.m_x);
        // The stored length is expected to grow by sqrt(2), the length of the vector (-1, 1), so
        // the arm's 2 becomes about 2.83.
        EXPECT_NEAR(m_dyn[i].m_XAxeLenght, before[i].m_XAxeLenght * std::sqrt(2.f), 1e-5f * before[i].m_XAxeLenght);
    }

    // Two mirrors restore every bone and the flag.
    const SafeArray<AnimBoneDyn> scaled = m_dyn;
    // The bones are already mirrored here, so the first swap clears the flag and the second sets
    // it again.
    m_skeleton.SwapHorizontal(&m_dyn, m_global, 0);
    EXPECT_EQ(m_global.m_mirror, 0);
    m_skeleton.SwapHorizontal(&m_dyn, m_global, 0);
    EXPECT_EQ(m_global.m_mirror, 1);
    for (u32 i = 0; i < m_dyn.size(); ++i)
    {
        EXPECT_EQ(m_dyn[i].m_Pos, scaled[i].m_Pos);
        EXPECT_EQ(m_dyn[i].m_XAxe, scaled[i].m_XAxe);
    }

    // The move starts from the mirrored pose: the root is at (-3, 4) and goes to (-2, 2). The
    // origin in the global data takes the same offset.
    m_skeleton.Translate(&m_dyn, Vec2d(1.f, -2.f), m_global, 0);
    expectNear(m_dyn[0].m_Pos, Vec2d(-2.f, 2.f), "moved root");
    expectNear(m_global.m_origin, Vec2d(1.f, -2.f), "moved origin");
}

TEST_F(PosedSkeleton, RotationTurnsAboutTheRoot)
{
    const SafeArray<AnimBoneDyn> before = m_dyn;
    m_skeleton.Rotate(&m_dyn, 0.f, m_global, 0);
    EXPECT_EQ(m_dyn[1].m_Pos, before[1].m_Pos);

    // A positive character angle turns (x, y) to (-y, x), the opposite sense to a bone's own
    // angle. The arm's offset (1, 0) becomes (0, 1) and its axis (0, -2) becomes (2, 0).
    m_skeleton.Rotate(&m_dyn, 1.5707964f, m_global, 0);
    expectNear(m_dyn[0].m_Pos, Vec2d(3.f, 4.f), "root stays");
    // The arm, one unit right of the root, turns to one unit above it.
    expectNear(m_dyn[1].m_Pos, Vec2d(3.f, 5.f), "arm");
    expectNear(m_dyn[1].m_XAxe, Vec2d(2.f, 0.f), "arm axis");
    // The rotation moves positions and axes but leaves the bone's angle alone, so that field does
    // not include the character's turn.
    EXPECT_EQ(m_dyn[1].m_Angle, before[1].m_Angle);
    expectNear(m_global.m_xAxis, Vec2d(0.f, 1.f), "x axis");

    // A root at the origin: the turn is about the origin.
    AnimSkeleton centred;
    ASSERT_TRUE(loadSkeleton("bone root\nbone b parent root\nrest 0 0 0 2 0 0 0 1 1 1\n", centred));
    SafeArray<AnimBoneDyn> dyn = restPose(centred);
    centred.ComputeBonesGlobalPos(&dyn, 0);
    centred.Rotate(&dyn, 3.1415927f, m_global, 0);
    expectNear(dyn[1].m_Pos, Vec2d(-2.f, 0.f), "turned about the origin");
}

TEST_F(PosedSkeleton, FlipStepMirrorsYAboutOneHalf)
{
    AnimSkeleton skeleton;
    ASSERT_TRUE(loadSkeleton("bone a\nrest 0 0 0 0 1 0 0 1 1 1\nbone b\nrest 0 0 0 0 0.25 0 0 1 1 1\n", skeleton));
    SafeArray<AnimBoneDyn> dyn = restPose(skeleton);
    skeleton.ComputeBonesGlobalPos(&dyn, 0);
    // The second argument asks for the flip, y to 1 - y: 1 gives 0 and 0.25 gives 0.75.
    skeleton.ComputeBonesEnd(&dyn, 1, 0);
    expectNear(dyn[0].m_Pos, Vec2d(0.f, 0.f), "(0, 1)");
    expectNear(dyn[1].m_Pos, Vec2d(0.f, 0.75f), "(0, 0.25)");
    // An axis is a direction, so the offset of one must not be added to it: a horizontal axis
    // keeps y at 0.
    EXPECT_FLOAT_EQ(dyn[1].m_XAxe.m_y, 0.f);

    // The minimal list alone: only its bones move.
    SafeArray<AnimBoneDyn> partial = m_dyn;
    // The arm skeleton has no polyline, so its minimal list holds the root alone and the arm stays
    // where it was.
    m_skeleton.Translate(&partial, Vec2d(1.f, 0.f), m_global, 1);
    EXPECT_EQ(partial[0].m_Pos.m_x, m_dyn[0].m_Pos.m_x + 1.f);
    EXPECT_EQ(partial[1].m_Pos.m_x, m_dyn[1].m_Pos.m_x);
}

TEST(AnimPolyline, PointsFollowTheirBones)
{
    AnimGlobalData global;
    global.reset();
    struct Case
    {
        const char* what;
        Vec2d local;
        Vec2d axis;
        f32 length;
        Vec2d scale;
        bool mirror;
        Vec2d want;
    };
    // The local x runs along the bone's axis as it stands, scale included: (1, 0) on axis (0, 2)
    // adds exactly (0, 2), and the scale is not applied again. The local y runs across the axis,
    // and mirroring reverses that side, giving 4 in place of 6.
    const Case cases[] = {
        {"(0, 0) lies on the bone", Vec2d(0.f, 0.f), Vec2d(1.f, 0.f), 1.f, Vec2d(1.f, 1.f), false, Vec2d(5.f, 5.f)},
        {"along a scaled axis", Vec2d(1.f, 0.f), Vec2d(0.f, 2.f), 2.f, Vec2d(2.f, 1.f), false, Vec2d(5.f, 7.f)},
        {"across the bone", Vec2d(0.f, 1.f), Vec2d(1.f, 0.f), 1.f, Vec2d(1.f, 1.f), false, Vec2d(5.f, 6.f)},
        {"across, mirrored", Vec2d(0.f, 1.f), Vec2d(1.f, 0.f), 1.f, Vec2d(1.f, 1.f), true, Vec2d(5.f, 4.f)},
    };
    for (const Case& c : cases)
    {
        AnimBoneDyn bone;
        bone.m_Pos = Vec2d(5.f, 5.f);
        bone.m_XAxe = c.axis;
        bone.m_XAxeLenght = c.length;
        bone.m_Scale = c.scale;
        AnimPolylinePoint point;
        point.m_PosLocal = c.local;
        global.m_mirror = c.mirror ? 1 : 0;
        expectNear(point.ComputeGlobalPosInternally(&bone, global), c.want, c.what);
    }

    // A bone id the skeleton lacks: the point follows the root.
    AnimSkeleton skeleton;
    ASSERT_TRUE(loadSkeleton("bone hip parent root\nbone root\nrest 0 0 0 7 8 0 0 1 1 1\n"
                             "polyline line\npoint p 0 0 missing\n",
                             skeleton));
    AnimPolyline* polyline = nullptr;
    ASSERT_TRUE(skeleton.getPolyline(StringID("line"), polyline));
    // The root is second in this source, so the pointer to entry 1 shows that the fallback is the
    // real root and not simply the first bone.
    EXPECT_EQ(polyline->m_PolylinePointList[0].m_BonePtr, &skeleton.m_BonesCurFrame[1]);
    // Falling back does not count as resolving: the call still answers false while the point
    // remains usable.
    EXPECT_FALSE(skeleton.m_PolylineBank->resolvePtr(&skeleton));
    SafeArray<AnimBoneDyn> dyn = restPose(skeleton);
    skeleton.ComputeBonesGlobalPos(&dyn, 0);
    skeleton.ComputeBonesEnd(&dyn, 0, 0);
    // The last row of the table left the shared flag at 1.
    global.m_mirror = 0;
    Vec2d placed(0.f, 0.f);
    // One position is written per point, so a single vector is enough room for this one-point
    // line.
    polyline->ComputeGlobalPos(&dyn, &placed, global);
    expectNear(placed, Vec2d(7.f, 8.f), "on the root");
}
