// The depth order of an animated object's patches: the heapsort's handling of
// equal depths (the drawing order of patches on one bone), the frontier of
// negative depths, and over the demo character the depths from the placed
// points and when the list is kept or rebuilt.

#include "AnimDemoFixture.h"
#include "core/Log.h"
#include "engine/animation/AnimMeshScene.h"
#include "engine/animation/AnimPatchBank.h"
#include "engine/animation/AnimPatchBankResource.h"
#include "engine/animation/AnimPatches.h"
#include "engine/animation/SubAnimSet.h"
#include "engine/display/material/GFX_MATERIAL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace QAN;

namespace
{

// Entries named A, B, C... by the patch they point at.
struct TaggedList
{
    explicit TaggedList(const std::vector<f32>& depths) : patches(depths.size())
    {
        for (u32 i = 0; i < depths.size(); ++i)
            list.push_back(AnimPatchZTexture{&patches[i], nullptr, depths[i]});
    }
    std::string order() const
    {
        std::string s;
        for (u32 i = 0; i < list.size(); ++i)
            s += char('A' + (list[i].m_patch - patches.data()));
        return s;
    }
    std::vector<AnimPatch> patches;
    SafeArray<AnimPatchZTexture> list;
};

} // namespace

TEST(AnimPatchesOrder, HeapsortTiesAndFrontier)
{
    const struct
    {
        std::vector<f32> depths;
        const char* order;
        u32 frontier;
    } rows[] = {
        {{2.f, 1.f}, "BA", 0},
        {{1.f, 1.f, 1.f, 1.f}, "BCDA", 0},
        {{1.f, 1.f, 0.f, 1.f}, "CBDA", 0},
        {{0.f, 1.f, 1.f, 1.f}, "ACDB", 0},
        {{3.f, -0.5f, 0.f, -1.f}, "DBCA", 2},
        {{-3.f, -2.f, -1.f}, "ABC", 3},
        {{5.f}, "A", 0},
        {{}, "", 0},
    };
    for (const auto& row : rows)
    {
        TaggedList t(row.depths);
        AnimPatches::sortByDepth(t.list);
        EXPECT_EQ(t.order(), row.order);
        EXPECT_EQ(AnimPatches::frontierIndex(t.list), row.frontier) << row.order;
        for (u32 i = 1; i < t.list.size(); ++i)
            EXPECT_LE(t.list[i - 1].m_z, t.list[i].m_z) << row.order;
    }

    // Sorted again from its previous order each frame, three equal entries
    // turn round.
    TaggedList t({1.f, 1.f, 1.f});
    for (const char* expected : {"BCA", "CAB", "ABC"})
    {
        AnimPatches::sortByDepth(t.list);
        EXPECT_EQ(t.order(), expected);
    }
}

namespace
{

enum DemoBone : u32
{
    Body = 1,
    ArmR = 4,
    HandR = 5
};

class AnimPatchesTest : public QANTest::AnimDemoFixture
{
protected:
    void SetUp() override
    {
        AnimDemoFixture::SetUp();
        listDemoTracks(m_tpl, {"idle", "turn3"});
        TextureBankPath bank;
        bank.m_id = StringID("character.pbk");
        bank.m_patchBank = Path("world/demo/character.pbk");
        m_tpl.m_animResourcePackage.m_textureBank.push_back(bank);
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
        // Any loaded resource stands in for the bank's texture.
        ASSERT_EQ(m_set.m_nameToBank.size(), 1u);
        m_set.m_nameToBank.getAt(0).m_material->m_texSet.setTextureResID(
            TEXSET_ID_DIFFUSE, m_tpl.m_animResourcePackage.m_skeletonResource);
        ASSERT_TRUE(m_set.computePatchBankBoneInMainSkeleton());
        m_info().m_subAnimSet = &m_set;
    }
    AnimInfo& m_info() { return m_scene.m_AnimInfo; }
    // One frame: evaluation, the bones' depths given, then the patches.
    void frame(const char* anim, f32 body, f32 arm, f32 hand)
    {
        m_info().m_frameInfo.clear();
        AnimFrameInfo info;
        info.m_subAnimIdx = u32(m_set.getSubAnimIndex(StringID(anim)));
        m_info().m_frameInfo.push_back(info);
        m_info().m_globalData.reset();
        m_info().SetFrame();
        SafeArray<AnimBoneDyn>& bones = m_info().getCurrentBones();
        ASSERT_GT(bones.size(), u32(HandR));
        bones[Body].m_Zorder = body;
        bones[ArmR].m_Zorder = arm;
        bones[HandR].m_Zorder = hand;
        m_scene.m_pAnimPatches.processPatchs(&m_scene, 1);
    }
    const SafeArray<AnimPatchZTexture>& list() { return m_scene.m_pAnimPatches.m_allPatchs; }

    SubAnimSet_Template m_tpl;
    SubAnimSet m_set;
    AnimMeshScene m_scene;
};

} // namespace

TEST_F(AnimPatchesTest, DepthsFromThePlacedPointsAndTheFrontier)
{
    // Bone depths of the body (its quad's four points), of the arm and of
    // the hand (the arm quad's two points on each). Cut to its first two
    // points (both on the arm bone), the arm patch is a band whose depth is
    // doubled.
    const struct
    {
        f32 body, arm, hand;
    } rows[] = {
        {0.5f, 0.25f, 0.25f}, {0.25f, 0.5f, 0.5f}, {-0.25f, 0.5f, 0.5f}, {-0.25f, -0.5f, 0.25f}, {-1.f, -1.f, -1.f},
    };
    AnimPatchBank* bank =
        static_cast<AnimPatchBankResource*>(m_set.m_nameToBank.getAt(0).m_patchBankResourceID.getResource())->getOwnerData();
    AnimTemplate* armTemplate = bank->getTemplate(StringID("arm"));
    ASSERT_NE(armTemplate, nullptr);
    AnimPatch& armPatch = armTemplate->m_Patch[0];
    m_info().m_renderPassFrontierPatchIndex = 0;
    u32 previousFirst = 0;
    for (const u8 armPoints : {u8(4), u8(2)})
    {
        armPatch.m_nbPatchPoints = armPoints;
        for (const auto& row : rows)
        {
            frame("idle", row.body, row.arm, row.hand);
            ASSERT_EQ(list().size(), 2u);
            const f32 bodyZ = 4.f * row.body;
            const f32 armZ = armPoints == 4 ? 2.f * row.arm + 2.f * row.hand : 2.f * (2.f * row.arm);
            const f32 lo = std::min(bodyZ, armZ);
            const f32 hi = std::max(bodyZ, armZ);
            // Two equal depths swap places from the previous frame's order
            // (the heapsort's tie order).
            const u32 first = bodyZ < armZ ? 0u : bodyZ > armZ ? 1u : 1u - previousFirst;
            EXPECT_EQ(list()[0].m_patch->m_TemplateIdx, first) << int(armPoints);
            previousFirst = list()[0].m_patch->m_TemplateIdx;
            EXPECT_FLOAT_EQ(list()[0].m_z, lo) << int(armPoints);
            EXPECT_FLOAT_EQ(list()[1].m_z, hi) << int(armPoints);
            EXPECT_EQ(m_info().m_renderPassFrontierPatchIndex, u32((lo < 0.f) + (hi < 0.f)));
        }
    }
    armPatch.m_nbPatchPoints = 4;
}

TEST_F(AnimPatchesTest, ListKeptUntilRecordMaskOrRedirectionChanges)
{
    frame("idle", 1.f, 0.f, 0.f);
    ASSERT_EQ(list().size(), 2u);
    // Equal depths swap on every sort: the kept list is sorted from its
    // previous order.
    frame("idle", 0.f, 0.f, 0.f);
    const AnimPatch* first = list()[0].m_patch;
    frame("idle", 0.f, 0.f, 0.f);
    EXPECT_NE(list()[0].m_patch, first) << "kept and sorted again";

    // One template's mask changed: rebuilt in record order, then sorted.
    SafeArray<char> mask;
    mask.push_back(1);
    mask.push_back(0);
    vector<AnimBMLInfo> masked = m_info().m_frameDataList[0].m_bmlInfo;
    masked[0].m_templateUsed = mask;
    m_scene.m_pAnimPatches.setPatchs(masked, &m_set);
    ASSERT_EQ(list().size(), 1u);
    EXPECT_EQ(list()[0].m_patch->m_nbPatchPoints, 4);
    m_scene.m_pAnimPatches.setPatchs(masked, &m_set);
    EXPECT_EQ(list().size(), 1u);

    // A redirection list change rebuilds with the records unchanged.
    vector<AnimBMLInfo> all = m_info().m_frameDataList[0].m_bmlInfo;
    m_scene.m_pAnimPatches.setPatchs(all, &m_set);
    ASSERT_EQ(list().size(), 2u);
    m_scene.m_pAnimPatches.m_allPatchs[0].m_z = 7.f;
    m_scene.m_pAnimPatches.setPatchs(all, &m_set);
    EXPECT_EQ(list()[0].m_z, 7.f) << "same records: nothing rebuilt";
    m_set.m_currentBankIdChangeList.push_back(0);
    m_scene.m_pAnimPatches.setPatchs(all, &m_set);
    EXPECT_EQ(list()[0].m_z, 0.f) << "rebuilt with depth 0";

    // No record shown: the list empties.
    vector<AnimBMLInfo> none;
    m_scene.m_pAnimPatches.setPatchs(none, &m_set);
    EXPECT_TRUE(list().empty());
}
