/*
 * Exercises a batch that gathers textured quads and draws them as one mesh. The fixture supplies a
 * view with its Z list, one loaded texture, one still waiting for data and a small atlas. Each
 * test follows the order the batch is used in: initialize with a material, add quads, then draw,
 * which copies the vertices to the dynamic buffer, enters the mesh in the view's list and empties
 * the batch. The first test takes the texture as a whole, the second goes through the unloaded,
 * cleared and atlas cases.
 */
#include "engine/display/AtlasDynamicObject.h"

#include "MeshGFXAdapter.h"
#include "core/file/URI.h"
#include "core/object/ObjectRef.h"
#include "engine/display/Texture.h"
#include "engine/display/UVAtlas.h"
#include "engine/display/View.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/resources/ResourceManager.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace QAN;
using DisplayTest::MeshGFXAdapter;

namespace AtlasDynamicObjectTestSupport
{

// A view with its lists, a loaded run-time texture of 64 x 32 and a texture
// still waiting for its data.
class AtlasBatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Texture::registerResourceClass();
        view = View::createView("main", 0, 1);
        view->m_isActive = 1;
        // The tests find the view's list again through this ID, so the view must have it before
        // anything is drawn.
        view->setZlistID(gfx.m_ZlistManager.createZListView());
        views.push_back(view);

        TextureDyn::TextureInfo info;
        info.m_width = 64;
        info.m_heigth = 32;
        loaded = TextureDyn::createLoadedResource(info, Path("atlas/sheet"));
        ASSERT_NE(loaded, nullptr);
        loaded->setSize(64, 32);
        waiting = resources.newResourceFromURI(ResourceType_Texture, URI(Path("atlas/later.tga")));
        ASSERT_TRUE(waiting.isValid());

        // Entries 0 and 5 leave a gap on purpose: the number of entries (2) differs from the
        // highest index, and index 3 can stand for a missing entry.
        atlas.m_uvMap[0].init(Vec2d(0.0f, 0.0f), Vec2d(0.5f, 0.5f));
        atlas.m_uvMap[5].init(Vec2d(0.5f, 0.25f), Vec2d(1.0f, 0.75f));
    }
    void TearDown() override
    {
        // The batch lets go of its mesh and material while the textures they refer to still exist.
        batch.clear();
        // The atlas is a member of the fixture, not something the texture owns, so the link is cut
        // before the texture is destroyed.
        loaded->m_uvAtlas = nullptr;
        TextureDyn::DestroyLoadedResource(loaded);
        resources.releaseResource(waiting);
        View::deleteAll();
        // The creators are static state that outlives the fixture; clearing them keeps one test
        // from leaving its registrations to the next.
        ResourceLoader::registerCreator(ResourceType_Texture, nullptr);
        ResourceLoader::registerCreator(ResourceType_TextureHttp, nullptr);
        ResourceLoader::registerEmptyImageCreator(nullptr);
    }

    GFX_MATERIAL materialOf(Resource* texture)
    {
        GFX_MATERIAL material;
        material.m_texSet.setTextureResID(TEXSET_ID_DIFFUSE, ResourceID(texture));
        return material;
    }
    // Number of entries in the view's main render list, used to tell whether a draw added
    // anything.
    u32 mainListCount() { return gfx.m_ZlistManager.getNodeAt(view->m_ZlistID)->m_renderZlist.getNumberEntry(); }

    // Members are destroyed in reverse order, so the batch goes first and the adapter last, after
    // the objects that may still use it.
    MeshGFXAdapter gfx;
    ResourceManager resources;
    View* view = nullptr;
    vector<View*> views;
    TextureDyn* loaded = nullptr;
    ResourceID waiting;
    UVAtlas atlas;
    AtlasDynamicObject batch;
};

} // namespace AtlasDynamicObjectTestSupport

using namespace AtlasDynamicObjectTestSupport;

TEST_F(AtlasBatch, QuadsOfAWholeTextureDrawnAsOneMesh)
{
    // The limit is counted in quads: two quads of four vertices make the 8 vertices checked below.
    batch.initialize(materialOf(loaded), 2);
    ASSERT_NE(batch.m_mesh.m_vtxBuffer, nullptr);
    EXPECT_EQ(batch.m_mesh.m_vtxBuffer->m_nVertex, 8u);
    EXPECT_EQ(batch.m_mesh.m_vtxBuffer->m_vertexFormat, 7);
    EXPECT_EQ(batch.m_mesh.m_vtxBuffer->mb_dynamic, 1);
    EXPECT_EQ(batch.m_mesh.getMeshElement(0).m_indexBuffer, gfx.m_internalSpritesIndexBuffer);
    EXPECT_EQ(batch.m_mesh.getPassFilterFlag() & 0x106u, 0x106u) << "passes from the material";
    EXPECT_TRUE(batch.isValid());
    // Without an atlas the whole texture counts as a single entry, index 0.
    EXPECT_EQ(batch.getNumIndices(), 1);

    // An empty batch adds nothing.
    batch.draw(views, 4.0f, ObjectRef());
    EXPECT_EQ(mainListCount(), 0u);

    const Vec2d p0(0, 0), p1(0, 10), p2(10, 10), p3(10, 0);
    for (int i = 0; i < 3; ++i)
        batch.addQuad(0, p0, p1, p2, p3, 1.5f, 0x11223344);
    EXPECT_EQ(batch.getQuadCount(), 2u) << "the third quad is past the limit";

    // Whole texture, half a texel in: 0.5 / 64 and 0.5 / 32. Order p0, p3, p2, p1.
    const VertexPCT* v = batch.m_vertex.data();
    // The half-texel inset is 0.0078125 across 64 texels and 0.015625 across 32, so u runs from
    // 0.0078125 to 0.9921875.
    const f32 hx = 0.5f / 64.0f, hy = 0.5f / 32.0f;
    const struct
    {
        Vec2d pos, uv;
    } want[4] = {{p0, Vec2d(hx, hy)}, {p3, Vec2d(1 - hx, hy)}, {p2, Vec2d(1 - hx, 1 - hy)}, {p1, Vec2d(hx, 1 - hy)}};
    for (u32 i = 0; i < 4; ++i)
    {
        EXPECT_EQ(v[i].m_pos.m_x, want[i].pos.m_x) << i;
        EXPECT_EQ(v[i].m_pos.m_y, want[i].pos.m_y) << i;
        EXPECT_EQ(v[i].m_pos.m_z, 1.5f);
        EXPECT_EQ(v[i].m_uv.m_x, want[i].uv.m_x) << i;
        EXPECT_EQ(v[i].m_uv.m_y, want[i].uv.m_y) << i;
        EXPECT_EQ(v[i].m_color, 0x11223344u);
    }

    batch.m_primitiveParam.m_colorFactor = Color(0.5f, 1.0f, 1.0f, 1.0f);
    // Drawing empties the vertex list, so a copy is taken first to compare with the vertex buffer
    // afterwards.
    std::vector<VertexPCT> before(batch.m_vertex.begin(), batch.m_vertex.end());
    const u32 capacity = batch.m_vertex.capacity();
    batch.draw(views, 4.0f, ObjectRef());
    EXPECT_EQ(mainListCount(), 1u);
    const ZList_Node<GFXPrimitive>& node = gfx.m_ZlistManager.getNodeAt(view->m_ZlistID)->m_renderZlist.getNodeAt(0);
    EXPECT_EQ(node.m_primitive, &batch.m_mesh);
    EXPECT_EQ(node.m_depth, 4.0f);
    // Two quads at six indices each; the count follows the quads added since the last draw.
    EXPECT_EQ(batch.m_mesh.getMeshElement(0).m_count, 12u);
    // The depth given to draw ends up as the z translation of the mesh matrix, on top of the 1.5
    // stored in each vertex.
    EXPECT_EQ(batch.m_mesh.m_Matrix.m_lines[3].m_z, 4.0f);
    EXPECT_EQ(batch.m_mesh.m_Matrix.m_lines[3].m_w, 1.0f);
    EXPECT_EQ(batch.m_mesh.getCommonParam().m_colorFactor.m_a, 0.5f);
    EXPECT_TRUE(batch.m_vertex.empty());
    // The list is emptied but keeps its storage, so the next batch of the same size needs no new
    // allocation.
    EXPECT_EQ(batch.m_vertex.capacity(), capacity);
    // The copy reached the ring range the buffer was locked on.
    const QAN_VertexBuffer* vb = batch.m_mesh.m_vtxBuffer;
    const u8* ring = static_cast<const u8*>(vb->mp_VertexBuffer) + vb->m_offset;
    EXPECT_EQ(std::memcmp(ring, before.data(), before.size() * sizeof(VertexPCT)), 0);
}

TEST_F(AtlasBatch, AtlasEntriesAndATextureStillLoading)
{
    // Not loaded yet: no count, every quad skipped.
    batch.initialize(materialOf(waiting.getResource()), 4);
    EXPECT_FALSE(batch.isValid());
    // A count of -1 means that there is no usable texture, which is different from a count of 0;
    // the cleared batch below reports the same.
    EXPECT_EQ(batch.getNumIndices(), -1);
    batch.addQuad(0, Vec2d(0, 0), Vec2d(0, 1), Vec2d(1, 1), Vec2d(1, 0), 0.0f, 0xFFFFFFFF);
    EXPECT_EQ(batch.getQuadCount(), 0u);
    batch.draw(views, 1.0f, ObjectRef());
    EXPECT_EQ(mainListCount(), 0u);

    // Cleared: no element, no material, no pass, buffer queued.
    batch.clear();
    EXPECT_EQ(batch.m_mesh.m_vtxBuffer, nullptr);
    EXPECT_EQ(batch.m_mesh.getNbMeshElement(), 0u);
    EXPECT_EQ(batch.m_mesh.getNbMaterial(), 0u);
    EXPECT_EQ(batch.m_mesh.getPassFilterFlag(), 0u);
    EXPECT_EQ(batch.getNumIndices(), -1);

    // With an atlas: its entries, and nothing for an entry it lacks.
    loaded->m_uvAtlas = &atlas;
    batch.initialize(materialOf(loaded), 4);
    EXPECT_EQ(batch.getNumIndices(), 2);
    Vec2d uv[4];
    // ASSERT, because the uv array is uninitialised and must not be read if the lookup fails.
    ASSERT_TRUE(batch.getUVAt(5, uv));
    Vec2d fromAtlas[4];
    atlas.get4UVAt(5, fromAtlas);
    for (u32 i = 0; i < 4; ++i)
    {
        EXPECT_EQ(uv[i].m_x, fromAtlas[i].m_x) << i;
        EXPECT_EQ(uv[i].m_y, fromAtlas[i].m_y) << i;
    }
    EXPECT_FALSE(batch.getUVAt(3, uv));
    batch.addQuad(3, Vec2d(0, 0), Vec2d(0, 1), Vec2d(1, 1), Vec2d(1, 0), 0.0f, 0xFFFFFFFF);
    EXPECT_EQ(batch.getQuadCount(), 0u);
    batch.addQuad(5, Vec2d(0, 0), Vec2d(0, 1), Vec2d(1, 1), Vec2d(1, 0), 0.0f, 0xFFFFFFFF);
    EXPECT_EQ(batch.getQuadCount(), 1u);
    // The vertex uv of p3 (second vertex) is the atlas's fourth UV.
    EXPECT_EQ(batch.m_vertex[1].m_uv.m_x, fromAtlas[3].m_x);
    EXPECT_EQ(batch.m_vertex[1].m_uv.m_y, fromAtlas[3].m_y);
    batch.draw(views, 2.0f, ObjectRef());
    EXPECT_EQ(mainListCount(), 1u);
    // One quad gives six indices, although the batch has room for four quads.
    EXPECT_EQ(batch.m_mesh.getMeshElement(0).m_count, 6u);
}
