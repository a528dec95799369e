/*
 * Checks how patch points are placed from bones, how template bones are matched to a skeleton by
 * name, and how a loaded bank links its points, patches and bones. The placement test builds its
 * template by hand, so its results can be worked out on paper. The other tests load cooked
 * sources, and matching needs both the skeleton and the bank loaded first. Several checks compare
 * addresses, because the links are pointers into the template's own arrays.
 */
#include "engine/animation/AnimPatchBank.h"

#include "AnimModelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace QAN;
using QANTest::loadPatchBank;
using QANTest::loadSkeleton;

namespace
{

// One template bone bound to skeleton bone 0 and one point on it.
struct PlacementCase
{
    AnimTemplate t;
    SafeArray<AnimBoneDyn> dyn;
    AnimGlobalData global;
    AnimPatchPointDyn out;

    // The point keeps the address of a bone stored in this same object, so a case is used where it
    // was built and not copied.
    PlacementCase(Vec2d local, Vec2d normal, Vec2d scale)
    {
        t.m_BonesCurFrame.resize(1);
        // Index 0 selects the single dynamic bone pushed below.
        t.m_BonesCurFrame[0].m_OrderedIndex = 0;
        t.m_PatchPoints.resize(1);
        // Taken after the resize, since growing the bone array later could move the bone and leave
        // this pointer dangling.
        t.m_PatchPoints[0].m_mainRefs.m_BonePtr = &t.m_BonesCurFrame[0];
        t.m_PatchPoints[0].m_mainRefs.m_Pos = local;
        t.m_PatchPoints[0].m_mainRefs.m_Normale = normal;
        AnimBoneDyn bone;
        // The bone sits at (10, 20) with its x axis along world x and length 1, so the local point
        // (2, 3) lands on (12, 23) at scale 1.
        bone.m_Pos = Vec2d(10.f, 20.f);
        bone.m_XAxe = Vec2d(1.f, 0.f);
        bone.m_XAxeLenght = 1.f;
        bone.m_Scale = scale;
        bone.m_Zorder = 3.f;
        bone.m_Alpha = 0.5f;
        dyn.push_back(bone);
        // Mirror and ratio are set by the tests after construction, on top of these reset values.
        global.reset();
    }
};

void expectClose(const Vec2d& got, const Vec2d& want, const char* what)
{
    EXPECT_NEAR(got.m_x, want.m_x, 1e-4f) << what;
    EXPECT_NEAR(got.m_y, want.m_y, 1e-4f) << what;
}

} // namespace

TEST(AnimPatchBank, PlacementFollowsTheBoneAndItsScales)
{
    struct Row
    {
        const char* what;
        Vec2d normal;
        Vec2d scale;
        bool globalMirror;
        Vec2d pos;
        Vec2d wantNormal;
        int mirror;
    };
    // Mirroring turns the local y of 3 around the bone: 20 - 3 = 17, and the normal turns with it.
    // A negative bone scale is reported in m_Mirror, while the character's mirror leaves that at
    // 0. The zero normal has no direction to normalise and must come out as zero.
    const Row rows[] = {
        {"plain", Vec2d(0.f, 1.f), Vec2d(1.f, 1.f), false, Vec2d(12.f, 23.f), Vec2d(0.f, 1.f), 0},
        {"bone y scale -1", Vec2d(0.f, 1.f), Vec2d(1.f, -1.f), false, Vec2d(12.f, 17.f), Vec2d(0.f, -1.f), 1},
        {"character mirrored", Vec2d(0.f, 1.f), Vec2d(1.f, 1.f), true, Vec2d(12.f, 17.f), Vec2d(0.f, -1.f), 0},
        {"zero normal", Vec2d(0.f, 0.f), Vec2d(1.f, 1.f), false, Vec2d(12.f, 23.f), Vec2d(0.f, 0.f), 0},
    };
    for (const Row& row : rows)
    {
        PlacementCase c(Vec2d(2.f, 3.f), row.normal, row.scale);
        c.global.m_mirror = row.globalMirror ? 1 : 0;
        EXPECT_TRUE(c.t.ComputePatchPointGlobalPos(&c.dyn, &c.out, c.global, nullptr));
        expectClose(c.out.m_Pos, row.pos, row.what);
        expectClose(c.out.m_Normale, row.wantNormal, row.what);
        EXPECT_EQ(c.out.m_Mirror, row.mirror) << row.what;
        EXPECT_EQ(c.out.m_Zorder, 3.f);
        EXPECT_EQ(c.out.m_Alpha, 0.5f);
    }

    // x twice as long as y: the bone's place is stretched, the point placed,
    // then the result unstretched; the normal stays unit length.
    PlacementCase c(Vec2d(2.f, 3.f), Vec2d(0.f, 1.f), Vec2d(1.f, 1.f));
    // In numbers: y goes from 20 to 40, the point adds 3, and 43 / 2 = 21.5, while x stays 10 + 2
    // = 12. The ratio and its is-one flag are set together so that they agree.
    c.global.m_ratio = 2.f;
    c.global.m_isRatioOne = 0;
    EXPECT_TRUE(c.t.ComputePatchPointGlobalPosRatio(&c.dyn, &c.out, c.global));
    expectClose(c.out.m_Pos, Vec2d(12.f, 21.5f), "ratio 2");
    expectClose(c.out.m_Normale, Vec2d(0.f, 1.f), "ratio 2 normal");
}

TEST(AnimPatchBank, MatchingByBoneName)
{
    // The bones are numbered root 0, arm 1, hand 2. The 2 and the 3 in the rest lines are the
    // values expected below as bone ratios for root and hand.
    AnimSkeleton skeleton;
    ASSERT_TRUE(loadSkeleton("bone root\nrest 0 0 0 0 0 0 0 2 1 1\nbone arm parent root\nbone hand parent arm\n"
                             "rest 0 0 0 0 0 0 0 3 1 1\n",
                             skeleton));
    AnimPatchBank bank;
    ASSERT_TRUE(loadPatchBank("template whole\nbone hand\nbone root\n"
                              "point 0 0 0 0 hand 0 0 0 0\npoint 1 0 0 0 root 0 0 0 0\npatch 0 1\n"
                              "template broken\nbone root\nbone tail\nbone hand\npoint 0 0 0 0 root 0 0 0 0\n",
                              bank));
    // Loading alone leaves the bones unmatched, marked by -1.
    EXPECT_EQ(bank.m_templateList[0]->m_BonesCurFrame[0].m_OrderedIndex, -1);
    EXPECT_EQ(bank.m_templateList[0]->m_Patch[0].m_PatchBankPtr, &bank);
    EXPECT_EQ(bank.getTemplate(StringID("broken")), bank.m_templateList[1]);

    bank.ComputeBoneInMainSkeleton(StringID("skeleton path"), skeleton);
    const AnimTemplate& whole = *bank.m_templateList[0];
    EXPECT_EQ(whole.m_computeBonesOK, 1);
    // The template lists hand before root, so the indices 2 and 0 show that matching goes by name
    // and not by position.
    EXPECT_EQ(whole.m_BonesCurFrame[0].m_OrderedIndex, 2);
    EXPECT_EQ(whole.m_BonesCurFrame[1].m_OrderedIndex, 0);
    EXPECT_FLOAT_EQ(whole.m_BonesCurFrame[0].m_boneRatio, 3.f);
    EXPECT_FLOAT_EQ(whole.m_BonesCurFrame[1].m_boneRatio, 2.f);

    // One unknown bone: the template is off, the other bones still indexed,
    // ratios after the unknown one untouched.
    const AnimTemplate& broken = *bank.m_templateList[1];
    EXPECT_EQ(broken.m_computeBonesOK, 0);
    EXPECT_EQ(broken.m_BonesCurFrame[0].m_OrderedIndex, 0);
    EXPECT_EQ(broken.m_BonesCurFrame[1].m_OrderedIndex, -1);
    EXPECT_EQ(broken.m_BonesCurFrame[2].m_OrderedIndex, 2);
    EXPECT_FLOAT_EQ(broken.m_BonesCurFrame[0].m_boneRatio, 2.f);
    // The ratio is still 1 although hand was found, where the complete template got 3.
    EXPECT_FLOAT_EQ(broken.m_BonesCurFrame[2].m_boneRatio, 1.f);

    // The same skeleton again changes nothing, even after the data moved.
    bank.m_templateList[0]->m_BonesCurFrame[0].m_OrderedIndex = 7;
    // The skeleton has three bones, so matching would replace the 7. It survives because the call
    // returns early for a skeleton id it has already handled.
    bank.ComputeBoneInMainSkeleton(StringID("skeleton path"), skeleton);
    EXPECT_EQ(bank.m_templateList[0]->m_BonesCurFrame[0].m_OrderedIndex, 7);
}

TEST(AnimPatchBank, PointsAndPatchesLinkToTheirTemplate)
{
    AnimPatchBank bank;
    ASSERT_TRUE(loadPatchBank(QANTest::demoSource("character.pbk.txt"), bank));
    ASSERT_EQ(bank.m_templateList.size(), 2u);
    const AnimTemplate& body = *bank.getTemplate(StringID("body"));
    ASSERT_EQ(body.m_Patch.size(), 1u);
    // The patch holds pointers to the template's points, not copies, so the point array must stay
    // in place once they are linked.
    EXPECT_EQ(body.m_Patch[0].m_nbPatchPoints, 4u);
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(body.m_Patch[0].m_AnimPatchPoints[i], &body.m_PatchPoints[i]);
    // The link runs both ways: the bone also lists the points attached to it, in the order of the
    // points.
    ASSERT_EQ(body.m_BonesCurFrame[0].m_PatchPointsPtr.size(), 4u);
    EXPECT_EQ(body.m_BonesCurFrame[0].m_PatchPointsPtr[3], &body.m_PatchPoints[3]);
    const AnimTemplate& arm = *bank.getTemplate(StringID("arm"));
    EXPECT_EQ(arm.m_Patch[0].m_nbPatchPoints, 4u);
    // The index is the template's position in the bank, and arm comes second.
    EXPECT_EQ(arm.m_Patch[0].m_TemplateIdx, 1u);
    // The shoulder pair on the arm bone, the wrist pair on the hand bone.
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(arm.m_PatchPoints[i].m_mainRefs.m_BonePtr, &arm.m_BonesCurFrame[i / 2]) << i;
    // The parent is the bone of this template, not one of a skeleton, as no skeleton is loaded in
    // this test.
    EXPECT_EQ(arm.m_BonesCurFrame[1].m_BoneParent, &arm.m_BonesCurFrame[0]);
}
