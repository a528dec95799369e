/*
 * Exercises meshes and quads against a device in host memory: which passes a mesh is drawn in, how
 * its vertex buffers are created, cloned and released, and what reaches the device when it draws.
 * The tables use a fresh mesh for each row and compare flags, buffer descriptions or log lines.
 * Draw tests hand directDraw() a context with the pass and target height, then read the log or the
 * matrix the device received. Where a device is used it is declared before the meshes, because
 * their buffers lie in its memory.
 */
#include "engine/display/Primitives/Mesh3DPrim.h"
#include "engine/display/Primitives/QAN_Mesh.h"
#include "engine/display/Primitives/Quad2DPrim.h"
#include "engine/display/Primitives/Quad3DPrim.h"

#include "MeshGFXAdapter.h"
#include "core/file/URI.h"
#include "engine/display/RenderPassContext.h"
#include "engine/display/Texture.h"
#include "engine/display/VertexFormats.h"
#include "engine/display/material/GFXMaterialShader_Template.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace QAN;
using DisplayTest::MeshGFXAdapter;
using Log = std::vector<std::string>;

TEST(MeshPassFilter, MaterialsAndOcclusionHints)
{
    // Draws in the two light passes only. Its row expects just 0x018, although both the texture
    // and the hint speak for an opaque mesh.
    GFXMaterialShader_Template lightsOnly;
    lightsOnly.m_renderRegular = 0;
    lightsOnly.m_renderFrontLight = 1;
    lightsOnly.m_renderBackLight = 1;
    GFXMaterialShader_Template none;
    none.m_renderRegular = 0;

    Texture opaque20(URI(Path("a.tga")));
    // The two ratios sit on either side of the limit: exactly 0.2 does not count as opaque and
    // leaves 0x106, while 0.21 adds bit 0x001 and gives 0x107.
    opaque20.m_opaqueRatio = 0.2f;
    Texture opaque21(URI(Path("b.tga")));
    opaque21.m_opaqueRatio = 0.21f;

    const struct
    {
        const char* name;
        const GFXMaterialShader_Template* tpl;
        GFX_MATERIAL_TYPE type;
        Texture* texture;
        GFXOccludeInfo hint;
        // The flag the mesh has beforehand matters: the small or transparent row starts with 0x001
        // and must lose it, and the fluid particle row starts with 0x3FF and must end with 0x200
        // alone.
        u32 before;
        u32 expected;
    } cases[] = {
        {"regular, no texture", nullptr, GFX_MAT_DEFAULT, nullptr, GFX_OCCLUDE_INFO_DEFAULT, 0, 0x106},
        {"opaque ratio exactly 0.2", nullptr, GFX_MAT_DEFAULT, &opaque20, GFX_OCCLUDE_INFO_DEFAULT, 0, 0x106},
        {"opaque ratio 0.21", nullptr, GFX_MAT_DEFAULT, &opaque21, GFX_OCCLUDE_INFO_DEFAULT, 0, 0x107},
        {"big opaque", nullptr, GFX_MAT_DEFAULT, nullptr, GFX_OCCLUDE_INFO_BIG_OPAQUE, 0, 0x107},
        {"small or transparent", nullptr, GFX_MAT_DEFAULT, &opaque21, GFX_OCCLUDE_INFO_SMALL_OR_TRANSPARENT, 0x001,
         0x106},
        {"lights only", &lightsOnly, GFX_MAT_DEFAULT, &opaque21, GFX_OCCLUDE_INFO_BIG_OPAQUE, 0, 0x018},
        {"refraction", nullptr, GFX_MAT_REFRACTION, nullptr, GFX_OCCLUDE_INFO_DEFAULT, 0, 0x146},
        {"reflection", &none, GFX_MAT_REFLECTION, nullptr, GFX_OCCLUDE_INFO_DEFAULT, 0, 0x086},
        {"fluid", &none, GFX_MAT_FLUID, nullptr, GFX_OCCLUDE_INFO_DEFAULT, 0x020, 0x024},
        {"fluid particle", nullptr, GFX_MAT_FLUID_PARTICULE, &opaque21, GFX_OCCLUDE_INFO_BIG_OPAQUE, 0x3FF, 0x200},
    };
    for (const auto& c : cases)
    {
        GFX_MATERIAL material;
        material.setShaderTemplate(c.tpl);
        // Has to follow setShaderTemplate(), which overwrites the material type with that of the
        // template.
        material.m_materialType = c.type;
        if (c.texture)
            material.m_texSet.setTextureResID(TEXSET_ID_DIFFUSE, ResourceID(c.texture));
        QAN_Mesh mesh;
        EXPECT_EQ(mesh.getPassFilterFlag(), 0u) << "a new mesh is drawn in no pass";
        mesh.m_gfxParam.m_gfxOccludeInfo = c.hint;
        mesh.m_filterFlag = c.before;
        EXPECT_EQ(mesh.addElementAndMaterial(material), 0u);
        EXPECT_EQ(mesh.getPassFilterFlag(), c.expected) << c.name;
        EXPECT_EQ(mesh.getNbMaterial(), 1u);
        EXPECT_EQ(mesh.getMeshElementMaterial(0).m_materialType, c.type);
        // The textures are local objects, so both the material here and the copy the mesh took
        // have to let go of their ids before either is destroyed.
        material.m_texSet.setTextureResID(TEXSET_ID_DIFFUSE, ResourceID());
        mesh.getMaterial(0).m_texSet.setTextureResID(TEXSET_ID_DIFFUSE, ResourceID());
    }
    // The plain form adds a default material and leaves the filter alone.
    QAN_Mesh mesh;
    EXPECT_EQ(mesh.addElementAndMaterial(), 0u);
    EXPECT_EQ(mesh.addElementAndMaterial(), 1u);
    EXPECT_EQ(mesh.getPassFilterFlag(), 0u);
    EXPECT_EQ(mesh.getMeshElement(1).m_materialIdx, 1u);
    // The third element gets index 2 and starts with no index buffer and a count of 0.
    EXPECT_EQ(mesh.addElement(0), 2u);
    EXPECT_EQ(mesh.getMeshElement(2).m_count, 0u);
    EXPECT_EQ(mesh.getMeshElement(2).m_indexBuffer, nullptr);
}

TEST(Mesh, BuffersByLockTypeAndTheirRemoval)
{
    MeshGFXAdapter gfx;
    GFXAdapter_VertexBufferManager& manager = gfx.m_VertexBufferManager;

    // Single static buffer: created with the device, freed at once.
    QAN_Mesh single;
    single.createVertexBuffer(10, 7, 24, vbLockType_static, VB_T_MESH);
    ASSERT_NE(single.m_vtxBuffer, nullptr);
    EXPECT_EQ(single.m_vtxBuffer->mb_dynamic, 0);
    EXPECT_EQ(single.m_vtxBufferBuffered[0], nullptr);
    EXPECT_EQ(single.m_vbLockType, vbLockType_static);
    // Releases are compared as a difference, so whatever the device counted earlier does not
    // matter.
    const u32 released = gfx.m_vbReleased;
    single.removeVertexBuffer(0);
    EXPECT_EQ(single.m_vtxBuffer, nullptr);
    EXPECT_EQ(gfx.m_vbReleased, released + 1);
    EXPECT_EQ(manager.getDelayedVertexCount(), 0u);
    single.removeVertexBuffer(0); // nothing left: nothing happens

    // With a delay the single buffer is queued.
    single.createVertexBuffer(10, 7, 24, vbLockType_dynDiscard, VB_T_MESH);
    EXPECT_EQ(single.m_vtxBuffer->mb_dynamic, 1);
    // Queues the buffer where the removal above freed it at once: the vertex buffer manager holds
    // it through one clean-up and lets it go in the next.
    single.emptyIndexedMesh();
    EXPECT_EQ(manager.getDelayedVertexCount(), 1u);
    manager.cleanEndOfFrame();
    EXPECT_EQ(manager.getDelayedVertexCount(), 1u) << "delay 1: released by the second clean-up";
    manager.cleanEndOfFrame();
    EXPECT_EQ(manager.getDelayedVertexCount(), 0u);

    // Double buffers: both queued one frame later than asked, even for 0.
    QAN_Mesh keep;
    // This lock type gets two buffers. Slot 0 is the current one and slot 1 a second one of its
    // own, and neither counts as dynamic.
    keep.createVertexBuffer(8, 0x4005, 20, vbLockType_dynKeep, VB_T_MESH);
    ASSERT_NE(keep.m_vtxBufferBuffered[1], nullptr);
    EXPECT_EQ(keep.m_vtxBufferBuffered[0], keep.m_vtxBuffer);
    EXPECT_NE(keep.m_vtxBufferBuffered[1], keep.m_vtxBuffer);
    EXPECT_EQ(keep.m_vtxBuffer->mb_dynamic, 0);

    // Clone: the current contents reach the other slot.
    void* data = nullptr;
    keep.LockVertexBuffer(&data);
    ASSERT_NE(data, nullptr);
    // Vertex 7 is the last of the 8, so a clone that copied too few bytes would miss it.
    static_cast<VertexPT*>(data)[7].m_uv = Vec2d(3.0f, 4.0f);
    keep.CloneSwapBuffers(); // read through the caller's lock, left locked
    EXPECT_NE(keep.m_vtxBuffer->m_pLockedData, nullptr);
    keep.UnlockVertexBuffer();
    const auto* other = static_cast<const VertexPT*>(keep.m_vtxBufferBuffered[1]->mp_VertexBuffer);
    EXPECT_EQ(other[7].m_uv.m_y, 4.0f);

    QAN_Mesh sharing;
    // Takes over the same buffer pointers and makes no new buffers; the removal below goes through
    // keep alone.
    sharing.copyVBFromMesh(keep);
    EXPECT_EQ(sharing.m_vtxBufferBuffered[1], keep.m_vtxBufferBuffered[1]);

    const u32 releasedBefore = gfx.m_vbReleased;
    keep.removeVertexBuffer(0);
    EXPECT_EQ(keep.m_vtxBuffer, nullptr);
    EXPECT_EQ(keep.m_vtxBufferBuffered[0], nullptr);
    EXPECT_EQ(keep.m_vtxBufferBuffered[1], nullptr);
    EXPECT_EQ(gfx.m_vbReleased, releasedBefore);
    // Both slots are waiting although the delay passed in was 0. The first clean-up leaves the two
    // in the queue, and after the second the device has counted both releases.
    EXPECT_EQ(manager.getDelayedVertexCount(), 2u);
    manager.cleanEndOfFrame();
    EXPECT_EQ(manager.getDelayedVertexCount(), 2u);
    manager.cleanEndOfFrame();
    EXPECT_EQ(manager.getDelayedVertexCount(), 0u);
    EXPECT_EQ(gfx.m_vbReleased, releasedBefore + 2);
}

TEST(Mesh, InitStaticIndexMesh)
{
    MeshGFXAdapter gfx;
    QAN_IndexBuffer* indices = gfx.needSpriteIndexBuffer(6);
    const struct
    {
        // A vertex count of 0 falls back to 1500, and format 3 is replaced by 0x4005 with its
        // 20-byte vertices. The other rows come through as given: 0x8007 with 36 vertices stays
        // so, at 32 bytes each.
        int format;
        u32 vertices;
        int wantFormat;
        u32 wantStride;
        u32 wantVertices;
    } cases[] = {{7, 0, 7, 24, 1500}, {3, 0, 0x4005, 20, 1500}, {0x4005, 12, 0x4005, 20, 12}, {7, 40, 7, 24, 40},
                 {0x8007, 36, 0x8007, 32, 36}};
    for (const auto& c : cases)
    {
        QAN_Mesh mesh;
        mesh.initStaticIndexMesh(c.format, indices, c.vertices, vbLockType_static);
        ASSERT_NE(mesh.m_vtxBuffer, nullptr);
        EXPECT_EQ(mesh.m_vtxBuffer->m_vertexFormat, c.wantFormat) << c.format;
        EXPECT_EQ(mesh.m_vtxBuffer->m_structVertexSize, c.wantStride) << c.format;
        EXPECT_EQ(mesh.m_vtxBuffer->m_nVertex, c.wantVertices) << c.format;
        EXPECT_EQ(mesh.m_vtxBuffer->m_debugType, VB_T_MESH);
        ASSERT_EQ(mesh.getNbMeshElement(), 1u);
        EXPECT_EQ(mesh.getMeshElement(0).m_indexBuffer, indices);
        EXPECT_EQ(mesh.getPassFilterFlag(), 0u);
        // Only the vertex buffer belongs to this mesh. The index buffer came from the device and
        // is used again by the next row.
        mesh.removeVertexBuffer(0);
    }
}

namespace MeshTestSupport
{

RenderPassContext passContext(GFX_ZLIST_PASS_TYPE pass, f32 targetHeight)
{
    RenderPassContext ctx;
    ctx.m_pass = pass;
    // The height matters in the 2D pass, where y is measured from the other edge: a position of 50
    // on a target 456 high ends up at 406.
    ctx.m_passRenderTargetSize = SIMDSoftware::simd::loadXYZW(640.0f, targetHeight, 0.0f, 0.0f);
    return ctx;
}

} // namespace MeshTestSupport

using namespace MeshTestSupport;

TEST(Mesh, TwoDPlacementOfAPivotedScaledRotatedSprite)
{
    MeshGFXAdapter gfx;
    QAN_Mesh mesh;
    mesh.set2DPosAndScale(Vec2d(100.0f, 50.0f), Vec2d(2.0f, 3.0f));
    mesh.set2DRotation(0.5235988f); // 30 degrees
    mesh.m_pivot = Vec2d(-4.0f, 6.0f);
    // Drawn in a regular pass the matrix is left as it is.
    mesh.directDraw(passContext(GFX_ZLIST_PASS_REGULAR, 456.0f), &gfx);
    EXPECT_EQ(gfx.m_drawnMatrix, SIMDSoftware::simd::Matrix44::identity());

    // The same mesh in the 2D pass: only now is the matrix built from the stored position, scale,
    // rotation and pivot, before the device sees the mesh.
    mesh.directDraw(passContext(GFX_ZLIST_PASS_2D, 456.0f), &gfx);
    EXPECT_EQ(gfx.m_log, (Log{"drawMesh", "drawMesh"}));
    // By hand: a vertex (x, y) goes to pivot-moved (x - 4, y + 6), scaled to
    // (2 (x - 4), -3 (y + 6)), rotated by 30 degrees, then moved to
    // (100, 456 - 50). For (0, 0): (-8, -18) -> (-8 c + 18 s, -8 s - 18 c).
    const f32 c = 0.8660254f, s = 0.5f;
    // The rows separate the parts of the matrix. At the pivot only the move remains; one unit
    // along x from there adds (2 c, 2 s), and one unit along y adds (3 s, -3 c), which shows the
    // flipped y axis.
    const struct
    {
        f32 x, y, sx, sy;
    } points[] = {
        {0.0f, 0.0f, -8.0f * c + 18.0f * s + 100.0f, -8.0f * s - 18.0f * c + 406.0f},
        {4.0f, -6.0f, 100.0f, 406.0f}, // the pivot lands on the position
        {5.0f, -6.0f, 2.0f * c + 100.0f, 2.0f * s + 406.0f},
        {4.0f, -5.0f, 3.0f * s + 100.0f, -3.0f * c + 406.0f},
    };
    const SIMDSoftware::simd::Matrix44& m = gfx.m_drawnMatrix;
    for (const auto& p : points)
    {
        const f32 x = p.x * m.m_lines[0].m_x + p.y * m.m_lines[1].m_x + m.m_lines[3].m_x;
        const f32 y = p.x * m.m_lines[0].m_y + p.y * m.m_lines[1].m_y + m.m_lines[3].m_y;
        EXPECT_NEAR(x, p.sx, 1e-3f) << p.x << "," << p.y;
        EXPECT_NEAR(y, p.sy, 1e-3f) << p.x << "," << p.y;
    }
    EXPECT_EQ(m.m_lines[3].m_z, 0.0f);
    EXPECT_EQ(m.m_lines[2].m_z, 1.0f);
    EXPECT_EQ(m.m_lines[3].m_w, 1.0f);
}

TEST(Mesh, ClippingMeshScissor)
{
    MeshGFXAdapter gfx;
    gfx.m_viewport.m_x = 10.0f;
    gfx.m_viewport.m_y = 20.0f;
    gfx.m_viewport.m_width = 300.0f;
    gfx.m_viewport.m_height = 200.0f;
    gfx.m_projectOffset = 0.5f; // screen = world + 0.5, truncated
    // In the 2D pass y is subtracted from the viewport height, so top and bottom change places:
    // 200 - 120.5 = 79.5 gives a top of 79, and 200 - 50.5 = 149.5 gives a bottom of 149.
    const struct
    {
        const char* name;
        // Edges outside the viewport are pulled onto it, so x runs from 10 to 10 + 300 = 310. A
        // box whose minimum exceeds its maximum on either axis sets no scissor at all, and the
        // mesh is drawn unclipped.
        AABB box;
        GFX_ZLIST_PASS_TYPE pass;
        Log expected;
    } cases[] = {
        {"inside", AABB(Vec2d(40.0f, 50.0f), Vec2d(100.0f, 120.0f)), GFX_ZLIST_PASS_REGULAR,
         {"scissor 40 50 100 120", "drawMesh", "scissor off"}},
        {"y flipped in 2D", AABB(Vec2d(40.0f, 50.0f), Vec2d(100.0f, 120.0f)), GFX_ZLIST_PASS_2D,
         {"scissor 40 79 100 149", "drawMesh", "scissor off"}},
        {"clamped to the viewport", AABB(Vec2d(-50.0f, 0.0f), Vec2d(900.0f, 210.0f)), GFX_ZLIST_PASS_REGULAR,
         {"scissor 10 20 310 210", "drawMesh", "scissor off"}},
        {"min x above max x", AABB(Vec2d(100.0f, 0.0f), Vec2d(40.0f, 10.0f)), GFX_ZLIST_PASS_REGULAR, {"drawMesh"}},
        {"min y above max y", AABB(Vec2d(0.0f, 10.0f), Vec2d(40.0f, 0.0f)), GFX_ZLIST_PASS_2D, {"drawMesh"}},
    };
    for (const auto& c : cases)
    {
        QAN_ClippingMesh mesh;
        mesh.m_clippingAABB = c.box;
        mesh.m_clippingZ = 2.0f;
        // The device is shared by the rows, so its log has to start empty for each.
        gfx.m_log.clear();
        mesh.directDraw(passContext(c.pass, 456.0f), &gfx);
        EXPECT_EQ(gfx.m_log, c.expected) << c.name;
    }
}

TEST(Mesh, SkinnedMeshCullsFrontFacesOnlyWhileItDraws)
{
    MeshGFXAdapter gfx;
    // Stands at the centre of the mesh's bounds, so it is within reach when the draw looks for
    // lights.
    Light3DParam near;
    near.position = Vec3d(0.0f, 0.0f, 0.0f);
    near.farDist = 5.0f;
    gfx.m_light3DManager.m_worldLight3D.push_back(&near);

    Mesh3DPrim prim;
    prim.m_bvMin = Vec3d(-1.0f, -1.0f, -1.0f);
    prim.m_bvMax = Vec3d(1.0f, 1.0f, 1.0f);
    prim.m_gizmos.push_back(SIMDSoftware::simd::Matrix44::identity());
    prim.m_gizmos.push_back(SIMDSoftware::simd::Matrix44::identity());
    prim.directDraw(passContext(GFX_ZLIST_PASS_3D, 456.0f), &gfx);
    EXPECT_EQ(gfx.m_log, (Log{"bones 2", "cull 2", "drawMesh", "cull 0"}));
    // The per-object light list has to be empty again after the draw, or lights chosen for this
    // mesh would carry over to the next object.
    EXPECT_TRUE(gfx.m_light3DManager.m_objectLight3D.empty());

    // A copy holds its own bones.
    Mesh3DPrim copy(prim);
    copy.m_gizmos[0].m_lines[3].m_x = 7.0f;
    EXPECT_EQ(prim.m_gizmos[0].m_lines[3].m_x, 0.0f);
    // Without bones the bone hook is skipped, but the cull mode is still switched before the draw
    // and put back after it.
    prim.m_gizmos.clear();
    gfx.m_log.clear();
    prim.directDraw(passContext(GFX_ZLIST_PASS_3D, 456.0f), &gfx);
    EXPECT_EQ(gfx.m_log, (Log{"cull 2", "drawMesh", "cull 0"}));
    // The manager holds a plain pointer to the local light, which is destroyed before the device,
    // so it is taken out here.
    gfx.m_light3DManager.m_worldLight3D.clear();
}

TEST(Mesh, QuadsDrawThroughTheDevice)
{
    MeshGFXAdapter gfx;
    Quad2DPrim quad2D;
    quad2D.m_quadInfo.m_pos2D = Vec3d(10.0f, 20.0f, 3.0f);
    quad2D.m_quadInfo.m_width = 30.0f;
    quad2D.m_quadInfo.m_height = 40.0f;
    quad2D.m_quadInfo.m_angle = 0.5f;
    quad2D.m_quadInfo.m_color = 0x11223344;
    quad2D.directDraw(passContext(GFX_ZLIST_PASS_2D, 456.0f), &gfx);
    // The device hook takes z after the size, so the 3 stands fifth, between the height and the
    // angle; the colour is logged in hexadecimal.
    EXPECT_EQ(gfx.m_log, (Log{"quad2D 10 20 30 40 3 0.5 11223344"}));

    Quad3DPrim quad3D;
    GFX_MATERIAL material;
    // Each answer of the device is tried without and with a material. A refused material must stop
    // the quad, leaving only the material line in the log.
    for (int accept : {1, 0})
    {
        gfx.m_acceptMaterial = accept;
        // Both entries of the list need the same type, hence the cast of the null pointer.
        for (GFX_MATERIAL* m : {static_cast<GFX_MATERIAL*>(nullptr), &material})
        {
            gfx.m_log.clear();
            quad3D.m_gfxMaterial = m;
            quad3D.directDraw(passContext(GFX_ZLIST_PASS_REGULAR, 456.0f), &gfx);
            Log expected{m ? "material" : "default material"};
            if (accept)
                expected.push_back("quad3D");
            EXPECT_EQ(gfx.m_log, expected);
        }
    }
}
