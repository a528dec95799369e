// The pose of a frame over the demo character: rest pose plus weighted
// tracks, the transition towards a snapshot of the previous animation, the
// placement in the world (flip, scale, facing), the polylines, and the
// per-object patch-point buffers. Expected positions are worked out by hand
// from the demo files: the skeleton's rest offsets plus the tracks' keys,
// composed down the bone chain, y flipped as 1 - y, then moved so that the
// root lands on the object's position.

#include "AnimDemoFixture.h"
#include "core/Log.h"
#include "engine/animation/AnimInfo.h"
#include "engine/animation/AnimSkeleton.h"
#include "engine/animation/SubAnimSet.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace QAN;

namespace
{

enum Bone : u32
{
    Root = 0,
    Body = 1,
    Head = 2,
    ArmR = 4,
    HandR = 5
};

class AnimInfoTest : public QANTest::AnimDemoFixture
{
protected:
    void SetUp() override
    {
        AnimDemoFixture::SetUp();
        listDemoTracks(m_tpl, {"idle", "wave", "shift2", "shift4", "turn3", "turnm3", "five", "facing"});
        m_tpl.postSerialize(&m_container);
        m_set.setTemplate(&m_tpl);
        m_set.linkSubAnimToTrack(&m_container);
        {
            LogSilencer quiet;
            m_container.loadResources();
            frames();
        }
        String8 error;
        ASSERT_TRUE(m_set.resolveMarkers(error, &m_container, nullptr));
        m_info.m_subAnimSet = &m_set;
        m_info.m_Pos = Vec3d(10.f, 5.f, 0.f);
    }
    struct Play
    {
        const char* name;
        f32 frame;
        f32 weight;
    };
    // One evaluation, as the owner runs it each frame.
    void evaluate(std::initializer_list<Play> plays)
    {
        m_info.m_frameInfo.clear();
        for (const Play& play : plays)
        {
            AnimFrameInfo info;
            info.m_subAnimIdx = u32(m_set.getSubAnimIndex(StringID(play.name)));
            info.m_fFrame = play.frame;
            info.m_percent = play.weight;
            m_info.m_frameInfo.push_back(info);
        }
        m_info.m_globalData.reset();
        m_info.SetFrame();
    }
    const AnimBoneDyn& bone(Bone b) { return m_info.getCurrentBones()[b]; }

    SubAnimSet_Template m_tpl;
    SubAnimSet m_set;
    AnimInfo m_info;
};

void expectNear(const Vec2d& got, const Vec2d& want, f32 tolerance, const char* what)
{
    EXPECT_NEAR(got.m_x, want.m_x, tolerance) << what;
    EXPECT_NEAR(got.m_y, want.m_y, tolerance) << what;
}

} // namespace

TEST_F(AnimInfoTest, DemoCharacterPoseInTheWorld)
{
    const f32 c = std::cos(1.2f), s = std::sin(1.2f);
    const f32 hc = std::cos(1.8f), hs = std::sin(1.8f);
    const struct
    {
        const char* what;
        Play play;
        Vec2d body, head, armR, handR, handAxis;
    } rows[] = {
        // Authored y down, shown y up: the body 0.1 + 0.1 above the root,
        // the head 0.2 + 0.2 above it, the right arm (0.05, 0.05) right of
        // and below the body and the hand 0.2 along it
        {"idle at 0 s", {"idle", 0.f, 1.f}, {10.f, 5.2f}, {10.f, 5.6f}, {10.05f, 5.15f}, {10.25f, 5.15f}, {1.f, 0.f}},
        // the body's key reaches 0.11 at frame 30
        {"idle at 0.5 s", {"idle", 30.f, 1.f}, {10.f, 5.21f}, {10.f, 5.61f}, {10.05f, 5.16f}, {10.25f, 5.16f}, {1.f, 0.f}},
        // the arm is raised by 1.2 rad at frame 15, the hand 0.6 more
        {"wave at 0.25 s",
         {"wave", 15.f, 1.f},
         {10.f, 5.2f},
         {10.f, 5.6f},
         {10.05f, 5.15f},
         {10.05f + 0.2f * c, 5.15f + 0.2f * s},
         {hc, hs}},
    };
    for (const auto& row : rows)
    {
        evaluate({row.play});
        expectNear(bone(Root).m_Pos, Vec2d(10.f, 5.f), 1e-4f, row.what);
        expectNear(bone(Body).m_Pos, row.body, 2e-4f, row.what);
        expectNear(bone(Head).m_Pos, row.head, 2e-4f, row.what);
        expectNear(bone(ArmR).m_Pos, row.armR, 2e-4f, row.what);
        expectNear(bone(HandR).m_Pos, row.handR, 1e-3f, row.what);
        // The hand adds its own quantised key to the arm's.
        expectNear(bone(HandR).m_XAxe, row.handAxis, 2e-3f, row.what);
    }

    // The polyline along the right arm follows the shoulder (at the arm
    // bone) and the wrist (one unit along the hand bone), and keeps its slot.
    ASSERT_EQ(m_info.m_frameDataList[0].m_polyRefList.size(), 1u);
    const Vec2d* points = m_info.getPolylinePointBuffer(StringID("reach"), 0);
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(m_info.getPolylinePointBuffer(StringID("reach"), 0), points);
    expectNear(points[0], bone(ArmR).m_Pos, 1e-4f, "shoulder");
    expectNear(points[1], bone(HandR).m_Pos + bone(HandR).m_XAxe, 1e-4f, "wrist");
    EXPECT_EQ(m_info.getPolylinePointBuffer(StringID("nowhere"), 0), nullptr);
}

TEST_F(AnimInfoTest, WeightsAddOnTheRestPoseWithoutNormalising)
{
    evaluate({{"shift2", 0.f, 0.5f}, {"shift4", 0.f, 0.5f}});
    expectNear(bone(Head).m_PosLocal, Vec2d(3.f, -0.2f), 1e-5f, "two halves");
    evaluate({{"shift2", 0.f, 0.5f}});
    expectNear(bone(Head).m_PosLocal, Vec2d(1.f, -0.2f), 1e-5f, "one half");
    // Each position of the frame infos keeps its own key cache.
    ASSERT_EQ(m_info.m_frameCache.size(), 2u);
    EXPECT_EQ(m_info.m_frameCache[0].m_cashTab.size(), 18u);
}

TEST_F(AnimInfoTest, TransitionBlendsTowardsTheSnapshot)
{
    const struct
    {
        int canonize;
        f32 prevPercent;
        f32 headAngle;
        const char* patch; // the template shown
    } rows[] = {
        {1, 0.75f, 3.f + (2.f * 3.14159265f - 6.f) * 0.75f, "arm"}, // the short way through pi
        {0, 0.75f, 3.f - 4.5f, "arm"},
        {1, 0.6f, 3.f + (2.f * 3.14159265f - 6.f) * 0.6f, "arm"},
        {1, 0.5f, 3.f + (2.f * 3.14159265f - 6.f) * 0.5f, "body"},
    };
    for (const auto& row : rows)
    {
        m_info.clearPrev();
        evaluate({{"turnm3", 0.f, 1.f}});
        EXPECT_NEAR(bone(Head).m_AngleLocal, -3.f, 1e-5f);
        m_info.setPrev(1.f);
        m_info.m_prevPercent = row.prevPercent;
        m_info.m_canonizeTransitions = row.canonize;
        evaluate({{"turn3", 0.f, 1.f}});
        EXPECT_NEAR(bone(Head).m_AngleLocal, row.headAngle, 1e-4f) << row.prevPercent << " " << row.canonize;
        const AnimTrackBML* bml = m_info.m_frameDataList[0].m_bmlInfo[0].m_bml;
        ASSERT_NE(bml, nullptr);
        EXPECT_EQ(bml->m_templateRefs[0].m_patchName, StringID(row.patch)) << row.prevPercent;
    }
    m_info.clearPrev();
    EXPECT_EQ(m_info.m_prevPercent, -1.f);
    EXPECT_TRUE(m_info.m_frameDataList[1].m_bonesList.empty());
}

TEST_F(AnimInfoTest, FacingScaleAndRefusedTracks)
{
    evaluate({{"idle", 0.f, 1.f}});
    SafeArray<AnimBoneDyn> plain = m_info.getCurrentBones();
    EXPECT_EQ(m_info.m_globalData.m_mirror, 0);
    // The facing tag on an object not looking right mirrors about its
    // position.
    evaluate({{"facing", 0.f, 1.f}});
    EXPECT_EQ(m_info.m_globalData.m_mirror, 1);
    for (u32 i = 0; i < plain.size(); ++i)
    {
        EXPECT_NEAR(m_info.getCurrentBones()[i].m_Pos.m_x - 10.f, -(plain[i].m_Pos.m_x - 10.f), 1e-5f) << i;
        EXPECT_NEAR(m_info.getCurrentBones()[i].m_Pos.m_y, plain[i].m_Pos.m_y, 1e-5f) << i;
    }
    m_info.m_IsLookingRight = 1;
    evaluate({{"facing", 0.f, 1.f}});
    EXPECT_EQ(m_info.m_globalData.m_mirror, 0);
    m_info.m_IsLookingRight = 0;

    const struct
    {
        Vec2d scale;
        f32 ratio;
        int ratioOne;
    } scales[] = {{{2.f, 1.f}, 2.f, 0}, {{2.f, 2.f}, 1.f, 1}, {{1.f, 1.f}, 1.f, 1}};
    for (const auto& row : scales)
    {
        m_info.m_Scale = row.scale;
        evaluate({{"idle", 0.f, 1.f}});
        EXPECT_NEAR(m_info.m_globalData.m_ratio, row.ratio, 1e-5f);
        EXPECT_EQ(m_info.m_globalData.m_isRatioOne, row.ratioOne);
        EXPECT_NEAR(bone(Root).m_Pos.m_x, 10.f, 1e-5f);
    }
    m_info.m_Scale = Vec2d(1.f, 1.f);

    // The root keeps its local angle unless root rotation is off.
    m_info.m_useRootRotation = 0;
    evaluate({{"idle", 0.f, 1.f}});
    EXPECT_EQ(bone(Root).m_AngleLocal, 0.f);
    m_info.m_useRootRotation = 1;

    // The minimal update samples and places only the polyline's bones: the
    // hand lands where a full evaluation puts it, the head keeps its rest
    // offset unsampled.
    evaluate({{"idle", 0.f, 1.f}});
    const Vec2d fullHand = bone(HandR).m_Pos;
    m_info.m_minimalBonesUpdate = 1;
    evaluate({{"idle", 0.f, 1.f}});
    expectNear(bone(HandR).m_Pos, fullHand, 1e-5f, "minimal hand");
    expectNear(bone(Head).m_PosLocal, Vec2d(0.f, -0.2f), 1e-5f, "minimal head");
    m_info.m_minimalBonesUpdate = 0;

    // A track made for another bone count, or no track, leaves the pose.
    evaluate({{"idle", 30.f, 1.f}});
    const Vec2d head = bone(Head).m_Pos;
    evaluate({{"five", 0.f, 1.f}});
    EXPECT_EQ(bone(Head).m_Pos, head);
    m_info.m_frameInfo.clear();
    AnimFrameInfo missing;
    missing.m_subAnimIdx = 99;
    m_info.m_frameInfo.push_back(missing);
    m_info.SetFrame();
    EXPECT_EQ(bone(Head).m_Pos, head);
}

TEST(AnimInfo, PatchPointBuffersGrowByDoubling)
{
    AnimInfo info;
    AnimTemplate small, large;
    small.m_PatchPoints.resize(4);
    large.m_PatchPoints.resize(20);
    EXPECT_EQ(info.getTemplatePatchPointBuffer(&small), nullptr);
    info.addTemplatePatchPointBuffer(&small);
    EXPECT_EQ(info.m_patchPointDynAlloc, 16u);
    AnimPatchPointDyn* second = info.addTemplatePatchPointBuffer(&large);
    EXPECT_EQ(info.m_patchPointDynAlloc, 32u);
    EXPECT_EQ(info.m_templateBufferFreeIndex, 24u);
    EXPECT_EQ(second - info.getTemplatePatchPointBuffer(&small), 4);
    EXPECT_EQ(info.getTemplatePatchPointBuffer(&large), second);
    EXPECT_EQ(second[19].m_Alpha, 1.f);
    // A template added twice gets two buffers; lookups find the first.
    info.addTemplatePatchPointBuffer(&small);
    EXPECT_EQ(info.getTemplatePatchPointBuffer(&small), info.m_patchPointDyn.data());
    info.clearTemplatesBuffer();
    EXPECT_EQ(info.getTemplatePatchPointBuffer(&large), nullptr);
    EXPECT_EQ(info.addTemplatePatchPointBuffer(&large), info.m_patchPointDyn.data());
}
