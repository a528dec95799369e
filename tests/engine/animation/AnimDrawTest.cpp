// Drawing the sorted patches of a character: the control points of a patch,
// the batches and pass depths, and one pass drawn through a device that keeps
// its buffers in host memory and logs what it is asked to draw. The fixture
// is one template of four placed points whose patches the tests list by hand.

#include "AnimCook.h"
#include "core/Log.h"
#include "core/file/URI.h"
#include "core/memory/Memory.h"
#include "engine/animation/AnimDraw.h"
#include "engine/animation/AnimManager.h"
#include "engine/animation/AnimMeshScene.h"
#include "engine/animation/AnimMeshScenePass.h"
#include "engine/animation/AnimPatchBank.h"
#include "engine/animation/AnimTemplate.h"
#include "engine/display/Patch32Data.h"
#include "engine/display/Primitives/QAN_Mesh.h"
#include "engine/display/RenderPassContext.h"
#include "engine/display/Texture.h"
#include "tests/engine/display/MeshGFXAdapter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace QAN;

namespace
{

// The device, logging each submitted mesh with its texture and index count.
class AnimDrawDevice : public DisplayTest::MeshGFXAdapter
{
public:
    AnimDrawDevice() : MeshGFXAdapter(8u << 20) {}
    // The two overrides record which vertex layout a mesh was drawn with: "PCT" arrives here, "PT"
    // through drawMeshPT.
    void drawMesh(QAN_Mesh& mesh) override { submitted(mesh, "PCT"); }
    void drawMeshPT(const QAN_Mesh& mesh) override { submitted(mesh, "PT"); }
    void submitted(const QAN_Mesh& mesh, const char* kind)
    {
        // A mesh without material or without elements is logged as "-" and 0 instead of being read
        // out of bounds. Otherwise the first material and first element count, giving lines such
        // as "PT a 48".
        const Texture* t = mesh.getNbMaterial() ? mesh.getMaterial(0).getTexture(TEXSET_ID_DIFFUSE) : nullptr;
        const u32 count = mesh.getNbMeshElement() ? mesh.getMeshElement(0).m_count : 0;
        log(std::string(kind) + " " + (t == m_textures[0] ? "a" : t == m_textures[1] ? "b" : "-") + " " +
            std::to_string(count));
        // The address is kept, not a copy, so tests can check that the next frame reuses the same
        // mesh objects.
        m_meshes.push_back(&mesh);
    }
    const Texture* m_textures[2] = {nullptr, nullptr};
    std::vector<const QAN_Mesh*> m_meshes;
};

// A test lists patches with patches(), runs one pass with draw() and reads the filtered log with
// drawn(). Changes to point alphas go through placed(), and other settings through the scene's
// AnimInfo, before the next draw.
class AnimDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The grid buffers must exist before AllocNewMesh is given an index buffer from them.
        m_gfx.createPatchGridInternalBuffers();
        m_gfx.m_textures[0] = &m_texA;
        m_gfx.m_textures[1] = &m_texB;
        m_gfx.m_viewport.m_width = 640.f;
        m_gfx.m_viewport.m_height = 480.f;
        m_materials[0].m_texSet.setTextureResID(TEXSET_ID_DIFFUSE, ResourceID(&m_texA));
        m_materials[1].m_texSet.setTextureResID(TEXSET_ID_DIFFUSE, ResourceID(&m_texB));

        AnimTemplate* animTemplate = new (MemoryId::mId_Animation) AnimTemplate();
        m_bank.m_templateList.push_back(animTemplate);
        animTemplate->m_computeBonesOK = 1;
        animTemplate->m_PatchPoints.resize(4);
        for (u32 i = 0; i < 4; ++i)
        {
            AnimPatchPoint& p = animTemplate->m_PatchPoints[i];
            p.m_Index = i;
            // The points form a unit square, x from the low bit and y from the high one: point 1
            // is (1, 0) and point 2 is (0, 1).
            p.m_PosUV = Vec2d(f32(i & 1), f32(i >> 1));
            p.m_NormaleUV = Vec2d(0.f, i < 2 ? -1.f : 1.f);
        }
        AnimPatchPointDyn* placed = info().addTemplatePatchPointBuffer(animTemplate);
        for (u32 i = 0; i < 4; ++i)
        {
            // The same square ten times larger, so point 3 lies at (10, 10).
            placed[i].m_Pos = Vec2d(10.f * f32(i & 1), 10.f * f32(i >> 1));
            placed[i].m_Normale = Vec2d(0.f, i < 2 ? -1.f : 1.f);
        }
        // Two divisions each way. The tests count 24 indices per patch, which fits 2 * 2 cells of
        // two triangles.
        u32 hdiv = 2, vdiv = 2;
        m_scene = AnimMeshScene::AllocNewMesh(0x4005, m_gfx.getPatchGridIndexBuffer(hdiv, vdiv), 0);
        // The lines below write through the scene, so a failed allocation has to end the setup.
        ASSERT_NE(m_scene, nullptr);
        m_scene->m_AnimInfo.m_subAnimSet = nullptr;
        m_scene->m_AnimInfo.m_frameDataList[0].m_bonesList.clear();
        // the scene's own info gets the placed points
        AnimPatchPointDyn* scenePlaced = m_scene->m_AnimInfo.addTemplatePatchPointBuffer(animTemplate);
        for (u32 i = 0; i < 4; ++i)
            scenePlaced[i] = placed[i];
    }
    void TearDown() override
    {
        // The scene was allocated with one of the grid index buffers, so it is released before
        // those buffers are.
        deleteCategory(m_scene);
        m_gfx.removePatchGridInternalBuffers();
    }
    AnimInfo& info() { return m_info; }
    // Returns the scene's copy of the points, not the one in m_info; writing to it affects the
    // next draw.
    AnimPatchPointDyn* placed() { return m_scene->m_AnimInfo.getTemplatePatchPointBuffer(m_bank.m_templateList[0]); }
    // The patch list: one quad per entry, of material a or b at a depth.
    void patches(const std::string& materials, const std::vector<f32>& depths = {})
    {
        // Sized in one go because the list below keeps pointers to the elements. Resizing
        // m_patches afterwards would leave them dangling.
        m_patches.assign(materials.size(), AnimPatch());
        SafeArray<AnimPatchZTexture>& list = m_scene->m_pAnimPatches.m_allPatchs;
        list.clear();
        AnimTemplate& t = *m_bank.m_templateList[0];
        for (u32 i = 0; i < materials.size(); ++i)
        {
            AnimPatch& patch = m_patches[i];
            patch.m_PatchBankPtr = &m_bank;
            patch.m_nbPatchPoints = 4;
            for (u32 k = 0; k < 4; ++k)
                patch.m_AnimPatchPoints[k] = &t.m_PatchPoints[k];
            // The comparison yields index 0 or 1, so any letter other than 'b' means material a.
            // Patches beyond the end of depths get depth 0.
            list.push_back(AnimPatchZTexture{&patch, &m_materials[materials[i] == 'b'], i < depths.size() ? depths[i] : 0.f});
        }
    }
    // Log and mesh list are cleared first, so they describe this pass alone. The result is false
    // when the pass has no patches.
    bool draw(u32 pass = 0)
    {
        m_gfx.m_log.clear();
        m_gfx.m_meshes.clear();
        m_scene->m_AnimInfo.m_renderPass = pass;
        return m_scene->m_pAnimDraw.Draw(m_scene, m_ctx, &m_gfx);
    }
    std::vector<std::string> drawn() const
    {
        std::vector<std::string> out;
        // rfind with position 0 is a prefix test. It keeps mesh and scissor lines and drops
        // whatever else the adapter logs.
        for (const std::string& line : m_gfx.m_log)
            if (line.rfind("P", 0) == 0 || line.rfind("scissor", 0) == 0)
                out.push_back(line);
        return out;
    }

    AnimDrawDevice m_gfx;
    QANTools::ScopedAnimManager m_manager;
    Texture m_texA{URI(Path("demo/a.tga"))};
    Texture m_texB{URI(Path("demo/b.tga"))};
    GFX_MATERIAL m_materials[2];
    AnimPatchBank m_bank;
    AnimInfo m_info;
    std::vector<AnimPatch> m_patches;
    AnimMeshScene* m_scene = nullptr;
    RenderPassContext m_ctx;
};

} // namespace

TEST(AnimDrawControlPoints, EdgesTangentsAndMirror)
{
    // Corners (0, 0) and (2, 0), normals (0, 1): tangents along the normals
    // turned a quarter, at half the chord.
    AnimPatchPointDyn d[4];
    AnimPatchPoint p[4];
    d[0].m_Pos = Vec2d(0.f, 0.f);
    d[1].m_Pos = Vec2d(2.f, 0.f);
    d[2].m_Pos = Vec2d(0.f, 4.f);
    d[3].m_Pos = Vec2d(2.f, 4.f);
    for (u32 k = 0; k < 4; ++k)
    {
        d[k].m_Normale = Vec2d(0.f, 1.f);
        p[k].m_PosUV = Vec2d(f32(k & 1), 0.5f * f32(k >> 1));
        p[k].m_NormaleUV = Vec2d(0.f, 1.f);
    }
    const AnimPatchPointDyn* dyn[4] = {&d[0], &d[1], &d[2], &d[3]};
    const AnimPatchPoint* pts[4] = {&p[0], &p[1], &p[2], &p[3]};
    // The chord is 2, so a tangent is 1 long. Unmirrored, entry 1 is (0, 0) moved by -1 in x and
    // entry 2 is (2, 0) moved by +1, while the lower edge moves the opposite way. The mirror flips
    // the sign of all four.
    const struct
    {
        int mirror;
        Vec2d e1, e2, e5, e6;
    } rows[] = {
        {0, {-1.f, 0.f}, {3.f, 0.f}, {1.f, 4.f}, {1.f, 4.f}},
        {1, {1.f, 0.f}, {1.f, 0.f}, {-1.f, 4.f}, {3.f, 4.f}},
    };
    for (const auto& row : rows)
    {
        // Entries 0 to 7 are positions and 8 to 15 the matching texture coordinates, four per
        // edge.
        Vec2d out[16];
        AnimDraw::computePatchControlPoints_Internal(dyn, pts, out, row.mirror);
        const std::pair<u32, Vec2d> expected[] = {
            {0, d[0].m_Pos}, {1, row.e1}, {2, row.e2}, {3, d[1].m_Pos}, {4, d[2].m_Pos}, {5, row.e5},
            {6, row.e6}, {7, d[3].m_Pos},
            // UV tangents turn the other way and ignore the mirror: chord 1 / 2.
            {8, p[0].m_PosUV}, {9, Vec2d(0.5f, 0.f)}, {10, Vec2d(0.5f, 0.f)}, {11, p[1].m_PosUV},
            {13, Vec2d(-0.5f, 0.5f)}, {14, Vec2d(1.5f, 0.5f)},
        };
        for (const auto& [i, want] : expected)
        {
            EXPECT_NEAR(out[i].m_x, want.m_x, 1e-5f) << "entry " << i << " mirror " << row.mirror;
            EXPECT_NEAR(out[i].m_y, want.m_y, 1e-5f) << "entry " << i << " mirror " << row.mirror;
        }
    }

    // A quad's edges run from point 1 to 3 and 0 to 2; a band's from 0 to 1
    // and back.
    AnimPatch quad;
    quad.m_nbPatchPoints = 4;
    AnimPatch band;
    // Four pointers are filled in below for the band too, but the count of 2 is what getCorners
    // must go by.
    band.m_nbPatchPoints = 2;
    for (u32 k = 0; k < 4; ++k)
        quad.m_AnimPatchPoints[k] = band.m_AnimPatchPoints[k] = &p[k];
    const AnimPatchPoint* corners[4];
    AnimDraw::getCorners(quad, corners);
    EXPECT_EQ(std::vector<const AnimPatchPoint*>(corners, corners + 4),
              (std::vector<const AnimPatchPoint*>{&p[1], &p[3], &p[0], &p[2]}));
    AnimDraw::getCorners(band, corners);
    EXPECT_EQ(std::vector<const AnimPatchPoint*>(corners, corners + 4),
              (std::vector<const AnimPatchPoint*>{&p[0], &p[1], &p[1], &p[0]}));
}

// Each row checks how the sorted patches are cut into batches and which pass a batch belongs to;
// the second half checks the floats written for a single patch.
TEST_F(AnimDrawTest, BatchesAndPassDepths)
{
    AnimInfo& a = m_scene->m_AnimInfo;
    const struct
    {
        const char* what;
        std::string materials;
        std::vector<f32> depths;
        // Zero turns the split by depth off. At 0.5 the depths 1 and 3 become the pass depths 0.5
        // and 1.5.
        f32 extract;
        // Index of the first patch behind the frontier. With 2, a batch starting at patch 2
        // belongs to pass 1; 0xFFFFFFFF is never reached, so nothing is split.
        u32 frontier;
        std::vector<f32> passZ;
        // Patches per batch, with the batch's pass.
        std::vector<std::pair<u32, u32>> batches;
    } rows[] = {
        {"one material", "aaa", {1.f, 1.f, 3.f}, 0.f, 0xFFFFFFFFu, {}, {{3, 0}}},
        {"depths split by extraction", "aaa", {1.f, 1.f, 3.f}, 0.5f, 0xFFFFFFFFu, {0.5f, 1.5f}, {{2, 0}, {1, 1}}},
        {"material change", "aabb", {}, 0.f, 0xFFFFFFFFu, {}, {{2, 0}, {2, 0}}},
        // Without extraction the batch carries over the frontier.
        {"frontier groups", "aaaa", {-1.f, -1.f, 2.f, 2.f}, 0.f, 2, {}, {{4, 0}}},
        {"frontier and a material", "aabb", {-1.f, -1.f, 2.f, 2.f}, 0.f, 2, {}, {{2, 0}, {2, 1}}},
        {"seventeen patches", std::string(17, 'a'), {}, 0.f, 0xFFFFFFFFu, {}, {{16, 0}, {1, 0}}},
    };
    for (const auto& row : rows)
    {
        patches(row.materials, row.depths);
        a.m_zOrderExtract = row.extract;
        a.m_renderPassFrontierPatchIndex = row.frontier;
        m_scene->m_pAnimDraw.computeShaderBuffer(m_scene);
        const AnimDraw& d = m_scene->m_pAnimDraw;
        EXPECT_EQ(std::vector<f32>(d.m_passZList.begin(), d.m_passZList.end()), row.passZ) << row.what;
        std::vector<std::pair<u32, u32>> got;
        for (const AnimSingleDrawData& batch : d.m_drawDataList)
        {
            // Slot 1 counts one vector per patch and slot 0 eight, one for each control point:
            // three patches need 24 and 3.
            EXPECT_EQ(batch.m_buffer.m_numberVector4ConstToFlush[0], 8 * batch.m_buffer.m_numberVector4ConstToFlush[1]);
            got.push_back({batch.m_buffer.m_numberVector4ConstToFlush[1], batch.m_pass});
        }
        EXPECT_EQ(got, row.batches) << row.what;
    }

    // The record of one patch: (x, y, u, v * ratio) per control point, then
    // its colour; the global colour is clamped.
    m_texA.m_ratio = 2.f;
    a.m_primitiveParam.m_colorFactor = Color(1.f, 0.5f, 1.f, 1.f);
    a.m_selfIllumColor = Color(0.f, 0.25f, 0.5f, 0.f);
    patches("a");
    a.m_zOrderExtract = 0.f;
    a.m_renderPassFrontierPatchIndex = 0xFFFFFFFFu;
    m_scene->m_pAnimDraw.computeShaderBuffer(m_scene);
    const AnimDraw& d = m_scene->m_pAnimDraw;
    // Factor plus self-illumination: red is 0.5 + 0.25 = 0.75, and green would be 1.5 and is cut
    // to 1.
    EXPECT_FLOAT_EQ(d.m_globalColor.m_r, 0.75f);
    EXPECT_FLOAT_EQ(d.m_globalColor.m_g, 1.f);
    ASSERT_EQ(d.m_drawDataList.size(), 1u);
    const AnimPatchPoint* corners[4];
    AnimDraw::getCorners(m_patches[0], corners);
    // The corners come back in drawing order, so the placed points have to be looked up through
    // m_Index to stay paired with them.
    const AnimPatchPointDyn* dyn[4] = {&placed()[corners[0]->m_Index], &placed()[corners[1]->m_Index],
                                       &placed()[corners[2]->m_Index], &placed()[corners[3]->m_Index]};
    Vec2d control[16];
    AnimDraw::computePatchControlPoints_Internal(dyn, corners, control, 0);
    const f32* f = d.m_drawDataList[0].m_buffer.m_bufferFloat[0];
    // A vector joins position k with texture coordinate k + 8. The texture ratio, set to 2 above,
    // scales v alone.
    for (u32 k = 0; k < 8; ++k)
    {
        EXPECT_FLOAT_EQ(f[4 * k], control[k].m_x);
        EXPECT_FLOAT_EQ(f[4 * k + 1], control[k].m_y);
        EXPECT_FLOAT_EQ(f[4 * k + 2], control[k + 8].m_x);
        EXPECT_FLOAT_EQ(f[4 * k + 3], 2.f * control[k + 8].m_y);
    }
    EXPECT_EQ(d.m_drawDataList[0].m_buffer.m_bufferFloat[1][3], 1.f);
    m_texA.m_ratio = 1.f;
}

TEST_F(AnimDrawTest, MeshesPerTextureChangeAndPasses)
{
    // Alternating textures: a new mesh at each change, reused next frame.
    patches("aabab");
    ASSERT_TRUE(draw());
    // One mesh per run of equal textures: the first two patches share one with 2 * 24 = 48
    // indices, and the others have 24 each.
    EXPECT_EQ(drawn(), (std::vector<std::string>{"PT a 48", "PT b 24", "PT a 24", "PT b 24"}));
    const std::vector<const QAN_Mesh*> first = m_gfx.m_meshes;
    ASSERT_TRUE(draw());
    EXPECT_EQ(m_gfx.m_meshes, first);
    // Still four after two draws, so the second frame allocated nothing new.
    EXPECT_EQ(m_scene->m_pMesh.size(), 4u);

    // 63 changes use all 64 meshes; one more drops the rest of the pass.
    std::string alternating;
    for (u32 i = 0; i < 64; ++i)
        alternating += i % 2 ? 'b' : 'a';
    patches(alternating);
    ASSERT_TRUE(draw());
    EXPECT_EQ(m_gfx.m_meshes.size(), 64u);
    // The row of 64 ends on b, so the added "aab" starts with a change that would need a 65th
    // mesh.
    patches(alternating + "aab");
    {
        LogSilencer quiet;
        ASSERT_TRUE(draw());
        // One message for the whole pass, although the final b would have been yet another change.
        // The draw still reports success.
        EXPECT_EQ(quiet.count(), 1u);
    }
    EXPECT_EQ(m_gfx.m_meshes.size(), 64u);
    EXPECT_EQ(m_scene->m_pMesh.size(), 64u);

    // Frontier 3 of 10: pass 0 draws 0-2, any other pass 3-9; a pass
    // primitive draws its own pass.
    patches("aaaaaaaaaa");
    m_scene->m_AnimInfo.m_renderPassFrontierPatchIndex = 3;
    ASSERT_TRUE(draw(0));
    // Three patches of 24 indices.
    EXPECT_EQ(drawn(), std::vector<std::string>{"PT a 72"});
    // The last draw left the scene's own pass at 0, so drawing the other group shows that the
    // primitive applies the pass it was built with.
    AnimMeshScenePass pass1(m_scene, 1);
    // directDraw bypasses draw(), so the log has to be cleared by hand.
    m_gfx.m_log.clear();
    pass1.directDraw(m_ctx, &m_gfx);
    // The seven patches from index 3 on: 7 * 24 = 168.
    EXPECT_EQ(drawn(), std::vector<std::string>{"PT a 168"});
    // The frontier equals the number of patches, which leaves pass 1 without any.
    m_scene->m_AnimInfo.m_renderPassFrontierPatchIndex = 10;
    EXPECT_FALSE(draw(1)) << "an empty pass draws nothing";
    EXPECT_TRUE(drawn().empty());
}

TEST_F(AnimDrawTest, CornerAlphasAndScissor)
{
    AnimInfo& a = m_scene->m_AnimInfo;
    // With this format the meshes carry a colour per vertex and arrive as "PCT".
    a.m_vertexFormat = 7;
    patches("a");
    // Corners in drawing order are points 1, 3, 0, 2.
    const struct
    {
        // Given in drawing order, not by point index.
        f32 alpha[4];
        u32 indices;
        // The corner alpha on a scale of 0 to 255: 0.5 rounds to 128 and -1 is clamped to 0. The
        // last row is still tessellated, because some of its corners are above zero.
        u32 firstVertexAlpha;
    } rows[] = {
        {{1.f, 0.5f, 0.f, 0.f}, 24, 255},
        {{0.5f, 0.5f, 0.5f, 0.5f}, 24, 128},
        // Fully transparent: nothing tessellated, the mesh goes out empty.
        {{0.f, 0.f, 0.f, 0.f}, 0, 0},
        {{-1.f, 0.001f, 0.5f, 0.f}, 24, 0},
    };
    for (const auto& row : rows)
    {
        // Maps a corner to the point it comes from; the 0.5 in the first row, for instance, goes
        // to point 3.
        static const u32 cornerPoint[4] = {1, 3, 0, 2};
        for (u32 k = 0; k < 4; ++k)
            placed()[cornerPoint[k]].m_Alpha = row.alpha[k];
        ASSERT_TRUE(draw());
        EXPECT_EQ(drawn(), std::vector<std::string>{"PCT a " + std::to_string(row.indices)});
        // An empty mesh has no vertex to look at.
        if (row.indices)
        {
            // The first vertex written is the first corner's.
            const QAN_Mesh& mesh = *m_gfx.m_meshes[0];
            // The mesh's vertices begin at m_offset within the buffer, not at its start.
            const u8* bytes = static_cast<const u8*>(mesh.m_vtxBuffer->mp_VertexBuffer) +
                              mesh.m_vtxBuffer->m_offset;
            u32 colour = 0;
            // The colour word starts 12 bytes into the vertex. Copying it avoids reading the raw
            // bytes through a u32 pointer.
            std::memcpy(&colour, bytes + 12, 4);
            EXPECT_EQ(colour & 0xFF, row.firstVertexAlpha) << row.alpha[1];
        }
    }

    // A box is projected, clamped into the viewport and reset after the pass;
    // min above max sets none.
    for (u32 k = 0; k < 4; ++k)
        placed()[k].m_Alpha = 1.f;
    // In a viewport of 640 by 480 the left edge -20 becomes 0 and the bottom 900 becomes 480,
    // while 30 and 100 stay.
    a.m_scissor = AABB(Vec2d(-20.f, 30.f), Vec2d(100.f, 900.f));
    ASSERT_TRUE(draw());
    EXPECT_EQ(drawn(), (std::vector<std::string>{"scissor 0 30 100 480", "PCT a 24", "scissor off"}));
    // The minimum x of 10 lies above the maximum of 5, so neither a scissor nor its reset may
    // appear in the log.
    a.m_scissor = AABB(Vec2d(10.f, 30.f), Vec2d(5.f, 40.f));
    ASSERT_TRUE(draw());
    EXPECT_EQ(drawn(), std::vector<std::string>{"PCT a 24"});
}
