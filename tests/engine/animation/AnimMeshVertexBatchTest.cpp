// Baked meshes drawn in batches: requests merged by render data, chunks of
// at most 1365 vertices, the growing vertex buffer, the written vertices, and
// the views that receive the batches. The mesh is made by hand: one
// animation of four one-patch frames whose quad sits at x = frame index.

#include "AnimCook.h"
#include "engine/animation/AnimManager.h"
#include "engine/animation/AnimMeshVertex.h"
#include "engine/animation/SingleAnimDataRuntime.h"
#include "engine/display/GFX_ZlistManager.h"
#include "engine/display/VertexFormats.h"
#include "engine/display/View.h"
#include "tests/engine/display/MeshGFXAdapter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace QAN;

namespace
{

class AnimMeshVertexBatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_gfx.createPatchGridInternalBuffers();
        m_manager = AnimManager::getptr();
        ASSERT_NE(m_manager, nullptr);
        m_manager->animMeshVertexStart(1);
        m_mesh.m_frameIndexToMeshDataByAnim.resize(1);
        for (u32 f = 0; f < 4; ++f)
        {
            m_mesh.m_frameIndexToMeshDataByAnim[0].push_back(FrameMeshInfo{f, 1});
            PatchData patch;
            patch.m_uvIndex = 0;
            patch.m_alphaBeginEnd = 0xFF80;
            for (u32 k = 0; k < 4; ++k)
                patch.m_points[k] = Vec2d(f32(f) + f32(k & 1), f32(k >> 1));
            m_mesh.m_patchList.push_back(patch);
        }
        for (u32 k = 0; k < 4; ++k)
            m_mesh.m_uvList.push_back(Vec2d(0.25f * f32(k), 0.5f));
        m_data.m_id = 0;
        m_data.m_viewMask = 1;
    }
    void TearDown() override
    {
        // Batches keep their buffers until the manager goes; give them back
        // while the device is here.
        m_manager->animMeshVertexStart(1);
        m_gfx.removePatchGridInternalBuffers();
    }
    std::vector<SingleAnimDataRuntime> instances(u32 count, u32 anim = 0, u32 frame = 0)
    {
        std::vector<SingleAnimDataRuntime> out(count);
        for (SingleAnimDataRuntime& i : out)
        {
            i.m_anim = anim;
            i.m_frame = frame;
        }
        return out;
    }
    void request(const std::vector<SingleAnimDataRuntime>& list, f32 z, int is2D = 0, u32 mask = 1)
    {
        AMVRenderData data = m_data;
        data.m_z = z;
        data.m_viewMask = mask;
        m_manager->computeAnimMeshVertex(m_mesh, list.data(), list.data() + list.size(), data,
                                         Transform3d::Identity(), 0.f, is2D);
    }

    DisplayTest::MeshGFXAdapter m_gfx{4u << 20};
    QANTools::ScopedAnimManager m_scoped;
    AnimManager* m_manager = nullptr;
    AnimMeshVertex m_mesh;
    AMVRenderData m_data;
};

} // namespace

TEST_F(AnimMeshVertexBatchTest, RequestsMergeOnDepthViewsAndFog)
{
    const std::vector<SingleAnimDataRuntime> one = instances(1);
    const struct
    {
        const char* what;
        f32 z;
        u32 mask;
        int fog;
        u32 batches;
    } rows[] = {
        {"same depth within 1e-5", 0.000005f, 1, 0, 1},
        {"depth 2e-5 apart", 0.00002f, 1, 0, 2},
        {"other views", 0.f, 2, 0, 2},
        {"static fog", 0.f, 1, 1, 2},
    };
    for (const auto& row : rows)
    {
        m_manager->animMeshVertexStart(1);
        request(one, 0.f);
        AMVRenderData data = m_data;
        data.m_z = row.z;
        data.m_viewMask = row.mask;
        data.m_primitiveParam.m_useStaticFog = row.fog;
        m_manager->computeAnimMeshVertex(m_mesh, one.data(), one.data() + 1, data, Transform3d::Identity(), 0.f, 0);
        EXPECT_EQ(m_manager->getAMVData(0).m_size, row.batches) << row.what;
        EXPECT_EQ(m_manager->getAMVData(1).m_size, 0u) << row.what;
    }
}

TEST_F(AnimMeshVertexBatchTest, ChunksBufferAndVertices)
{
    // 400 one-patch instances: 341 fill a chunk (1364 vertices), the other
    // 59 the next; the buffer grows by whole chunks.
    const std::vector<SingleAnimDataRuntime> many = instances(400);
    const std::vector<SingleAnimDataRuntime> outOfRange = instances(3, 7);
    request(many, 0.f);
    request(outOfRange, 1.f);
    m_manager->fillAnimMeshVertex();
    const AMVInfo& big = m_manager->getAMVData(0).m_infoList[0];
    ASSERT_EQ(big.m_meshElmentCount.size(), 2u);
    EXPECT_EQ(big.m_meshElmentCount[0].m_meshCount, 1364u);
    EXPECT_EQ(big.m_meshElmentCount[1].m_meshCount, 236u);
    EXPECT_EQ(big.m_meshElmentCount[1].m_animStart, 341u);
    EXPECT_EQ(big.m_meshElmentCount[1].m_meshStart, 1364u);
    EXPECT_EQ(big.m_meshBufferSize, 2730u);
    ASSERT_EQ(big.m_mesh.getNbMeshElement(), 2u);
    EXPECT_EQ(big.m_mesh.getMeshElement(1).m_count, 236u * 6 / 4);
    // Animations out of range keep one empty chunk.
    const AMVInfo& empty = m_manager->getAMVData(0).m_infoList[1];
    ASSERT_EQ(empty.m_meshElmentCount.size(), 1u);
    EXPECT_EQ(empty.m_meshElmentCount[0].m_meshCount, 0u);

    // The vertices of one instance: frame 10 of 4 draws frame 2, placed by
    // the instance then the request, alpha levels per corner pair.
    std::vector<SingleAnimDataRuntime> one = instances(1, 0, 10);
    one[0].m_transform.setFrom(Vec3d(0.f, 10.f, 0.5f), 0.f);
    one[0].m_color = Color(1.f, 1.f, 0.5f, 0.f);
    VertexPCT out[4];
    Transform3d move(Vec3d(100.f, 0.f, 1.f), 0.f);
    m_mesh.fillVertexPCT(out, one[0], move, SIMDSoftware::simd::loadXYZW(1.f, 1.f, 1.f, 1.f));
    for (u32 k = 0; k < 4; ++k)
    {
        EXPECT_FLOAT_EQ(out[k].m_pos.m_x, 102.f + f32(k & 1)) << k;
        EXPECT_FLOAT_EQ(out[k].m_pos.m_y, 10.f + f32(k >> 1)) << k;
        EXPECT_FLOAT_EQ(out[k].m_pos.m_z, 1.5f) << k;
        EXPECT_FLOAT_EQ(out[k].m_uv.m_x, 0.25f * f32(k)) << k;
        // Each component x 255.5 truncated, packed red first as the
        // vertex format's value (what the graphics stand-in reads).
        EXPECT_EQ(out[k].m_color, (k & 1) ? 0xFF7F00FFu : 0xFF7F0080u) << k;
    }
    // A redirected coordinate index past the list: the patch is left
    // transparent.
    SafeArray<u32> redirect;
    redirect.push_back(1);
    one[0].m_uvRedirect = &redirect;
    m_mesh.fillVertexPCT(out, one[0], move, SIMDSoftware::simd::loadXYZW(1.f, 1.f, 1.f, 1.f));
    EXPECT_EQ(out[1].m_color, 0u);
}

TEST_F(AnimMeshVertexBatchTest, ViewsReceiveMatchingBatches)
{
    View* view = View::createView("batches", 1, 1);
    view->setZlistID(m_gfx.m_ZlistManager.createZListView());
    ZListViewNode* node = m_gfx.m_ZlistManager.getNodeAt(view->m_ZlistID);
    ASSERT_NE(node, nullptr);
    const std::vector<SingleAnimDataRuntime> one = instances(1);
    request(one, 2.f, 0);
    request(one, 2.f, 0, 2);
    request(one, 2.f, 1);
    m_manager->fillAnimMeshVertex();
    m_manager->AnimMeshVertexDraw(*view);
    m_manager->AnimMeshVertexDraw2D(*view);
    ASSERT_EQ(node->m_renderZlist.getNumberEntry(), 1u) << "the batch of view 2 is not drawn here";
    const AMVInfo& batch = m_manager->getAMVData(0).m_infoList[0];
    EXPECT_EQ(node->m_renderZlist.getNodeAt(0).m_primitive, &batch.m_mesh);
    EXPECT_FLOAT_EQ(node->m_renderZlist.getNodeAt(0).m_depth, 2.f + batch.m_epsilon);
    EXPECT_EQ(node->m_render2D[2].getNumberEntry(), 1u);
    // Drawn batches are dropped at the next display start.
    m_manager->animMeshVertexStart(0);
    EXPECT_EQ(m_manager->getBatchCount(), 0u);
    m_gfx.m_ZlistManager.destroyAll();
    View::deleteAll();
    View::m_currentView = nullptr;
}
