// The render box: its nine-part mesh (grid, atlas cells, rotation and edge
// repetition), the box's size rules, shadow, drawing switch, actor box,
// anchored meshes, and its cooked data read back or refused.

#include "gameplay/Components/UI/RenderBoxComponent.h"
#include "gameplay/Components/UI/RenderBoxComponent_Template.h"

#include "GameplayTestSupport.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/AdaptersInterfaces/VertexBuffer.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/AnimMeshVertexComponent.h"
#include "engine/animation/AnimMeshVertex.h"
#include "engine/animation/AnimMeshVertexResource.h"
#include "engine/display/MeshGFXAdapter.h"
#include "engine/display/Texture.h"
#include "engine/display/UVAtlas.h"
#include "engine/display/VertexFormats.h"
#include "engine/display/View.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/resources/ResourceManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>

namespace
{

using namespace QAN;

// A quarter is exact in binary, so the cell sums and the exact comparisons on them carry no
// rounding. Cell 5, for example, is column 2, row 1, and spans u 0.5 to 0.75 and v 0.25 to 0.5.
constexpr f32 kCell = 0.25f;

// A loaded 64 x 64 frame texture whose atlas has nine cells of 0.25 x 0.25,
// cell i at column i % 3 and row i / 3; cell 9 has no width. A view with
// its lists for the drawing checks.
class RenderBoxTest : public QANTest::GameplayActorFixture
{
protected:
    void SetUp() override
    {
        Texture::registerResourceClass();
        TextureDyn::TextureInfo info;
        info.m_width = 64;
        info.m_heigth = 64;
        m_texture = TextureDyn::createLoadedResource(info, Path("box/frame"));
        ASSERT_NE(m_texture, nullptr);
        m_texture->setSize(64, 64);
        for (int i = 0; i < 9; ++i)
        {
            const f32 u = f32(i % 3) * kCell;
            const f32 v = f32(i / 3) * kCell;
            m_atlas.m_uvMap[i].init(Vec2d(u, v), Vec2d(u + kCell, v + kCell));
        }
        m_atlas.m_uvMap[9].init(Vec2d(0.5f, 0.5f), Vec2d(0.5f, 0.75f));
        // The texture borrows the fixture's own atlas member, which it must not outlive or free.
        // TearDown puts this pointer back to null before it destroys the texture.
        m_texture->m_uvAtlas = &m_atlas;
        m_view = View::createView("main", 0, 1);
        m_view->m_isActive = 1;
        // The view needs a Z list of its own here, because mainListCount and mainEntry find the
        // drawn primitives through its m_ZlistID.
        m_view->setZlistID(m_gfx.m_ZlistManager.createZListView());
        m_views.push_back(m_view);
    }
    void TearDown() override
    {
        // The actors go first, since their boxes still refer to the texture and to the lists that
        // the following steps take apart.
        GameplayActorFixture::TearDown();
        if (m_texture)
        {
            m_texture->m_uvAtlas = nullptr;
            TextureDyn::DestroyLoadedResource(m_texture);
        }
        View::deleteAll();
        // These registrations are global, so they are cleared here rather than left for whichever
        // test runs next.
        ResourceLoader::registerCreator(ResourceType_Texture, nullptr);
        ResourceLoader::registerCreator(ResourceType_TextureHttp, nullptr);
        ResourceLoader::registerEmptyImageCreator(nullptr);
    }

    // Builds a template with equal left and right widths and equal top and bottom heights, and the
    // fixture texture as the back layer. A test changes further fields before it passes the
    // template to addBox, because the mesh is built while the actor is being added.
    RenderBoxComponent_Template* boxTemplate(f32 leftRight, f32 topBottom)
    {
        auto* t = new (MemoryId::mId_Serialization) RenderBoxComponent_Template();
        t->m_leftWidth = t->m_rightWidth = leftRight;
        t->m_topHeight = t->m_bottomHeight = topBottom;
        t->m_backMaterial.m_texSet.setTextureResID(TEXSET_ID_DIFFUSE, ResourceID(m_texture));
        return t;
    }
    // The size is set on the instance before the actor exists, so the first build already uses it.
    // The box's template goes to the front of the list to stand at the same index as the one
    // instance given. Templates in `more` come without an instance.
    RenderBoxComponent* addBox(RenderBoxComponent_Template* t, Vec2d size = Vec2d(1.0f, 1.0f),
                               std::vector<ActorComponent_Template*> more = {})
    {
        auto* box = new (MemoryId::mId_Serialization) RenderBoxComponent();
        box->m_size = size;
        more.insert(more.begin(), t);
        std::vector<ActorComponent*> instances = {box};
        Actor* actor = addActor(("box" + std::to_string(m_actors.size())).c_str(), more, instances);
        return actor->GetComponent<RenderBoxComponent>();
    }
    // The cast holds only while the buffer's format is VertexFormat_PC2T, which the grid test
    // checks. Fetch the pointer again after a resize instead of keeping an old one across a
    // rebuild.
    static const VertexPC2T* vertices(const RenderBoxComponent* box)
    {
        return static_cast<const VertexPC2T*>(box->m_boxMesh.m_vtxBuffer->mp_VertexBuffer);
    }
    // Counts what has gathered in the view's list since its last reset, so a test that batches
    // repeatedly has to reset the list in between.
    u32 mainListCount() { return m_gfx.m_ZlistManager.getNodeAt(m_view->m_ZlistID)->m_renderZlist.getNumberEntry(); }
    const ZList_Node<GFXPrimitive>& mainEntry(u32 i)
    {
        return m_gfx.m_ZlistManager.getNodeAt(m_view->m_ZlistID)->m_renderZlist.getNodeAt(i);
    }

    DisplayTest::MeshGFXAdapter m_gfx;
    ResourceManager m_resources;
    TextureDyn* m_texture = nullptr;
    UVAtlas m_atlas;
    View* m_view = nullptr;
    vector<View*> m_views;
};

// ---------------------------------------------------------------- mesh

TEST_F(RenderBoxTest, GridFollowsBordersAndCollapsesItsMiddle)
{
    // The grid holds the six column (and row) positions as fractions of the true size. Inner
    // positions come in pairs because neighbouring parts share a place but not a vertex, so that
    // both can have their own atlas coordinates there. With borders of 0.25 on a size of 1, the
    // lines fall at 0.25 and 0.75. With a collapsed middle, 0.25 of a true size of 0.5 puts all
    // four inner lines at 0.5.
    struct Case
    {
        f32 border;
        Vec2d size;
        Vec2d trueSize;
        f32 grid[6];
    } cases[] = {
            {0.25f, Vec2d(1.0f, 1.0f), Vec2d(1.0f, 1.0f), {0.0f, 0.25f, 0.25f, 0.75f, 0.75f, 1.0f}},
            // Smaller than its borders: the middle is 0 and the box keeps
            // the borders' size.
            {0.25f, Vec2d(0.3f, 0.2f), Vec2d(0.5f, 0.5f), {0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f}},
            {0.0f, Vec2d(2.0f, 3.0f), Vec2d(2.0f, 3.0f), {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "border " << c.border << " size " << c.size.m_x);
        RenderBoxComponent* box = addBox(boxTemplate(c.border, c.border), c.size);
        ASSERT_NE(box, nullptr);
        EXPECT_FLOAT_EQ(box->getTrueSize().m_x, c.trueSize.m_x);
        EXPECT_FLOAT_EQ(box->getTrueSize().m_y, c.trueSize.m_y);
        ASSERT_NE(box->m_boxMesh.m_vtxBuffer, nullptr);
        // Six columns by six rows: four vertices for each of the nine parts, with none shared.
        EXPECT_EQ(box->m_boxMesh.m_vtxBuffer->m_nVertex, 36u);
        EXPECT_EQ(box->m_boxMesh.m_vtxBuffer->m_vertexFormat, VertexFormat_PC2T);
        const VertexPC2T* v = vertices(box);
        for (u32 i = 0; i < 6; ++i)
        {
            // Row-major: column i of row 0 and row i of column 0.
            EXPECT_FLOAT_EQ(v[i].m_uv.m_x, c.grid[i]) << i;
            EXPECT_FLOAT_EQ(v[6 * i].m_uv.m_y, c.grid[i]) << i;
            // Positions are centred on the box's origin, so the fraction is shifted by a half
            // before scaling. The collapsed box, 0.5 wide, runs from -0.25 to 0.25.
            EXPECT_FLOAT_EQ(v[i].m_pos.m_x, (c.grid[i] - 0.5f) * c.trueSize.m_x) << i;
            EXPECT_FLOAT_EQ(v[6 * i].m_pos.m_y, (c.grid[i] - 0.5f) * c.trueSize.m_y) << i;
            EXPECT_EQ(v[i].m_color, 0xFFFFFFFFu);
        }
    }
}

TEST_F(RenderBoxTest, PartsTakeTheirAtlasCellsTurnedAndIndexedInPairsOfTriangles)
{
    struct Case
    {
        // Rotations are first brought into 0 to 359, and then a quarter turn moves the corners by
        // one place. So 450 acts as 90 and puts corner 3 at the top left, -90 acts as 270 and puts
        // corner 1 there, and ten full turns back change nothing. An angle that is not a quarter
        // turn, such as 45, leaves the cell upright.
        s32 rotate;
        u32 corner; // which corner of cell 0 lands on the box's top-left vertex
    } cases[] = {{0, 0}, {90, 3}, {180, 2}, {270, 1}, {-90, 1}, {45, 0}, {-3600, 0}, {450, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "rotation " << c.rotate);
        RenderBoxComponent_Template* t = boxTemplate(0.25f, 0.25f);
        t->m_atlasRotate[0] = c.rotate;
        RenderBoxComponent* box = addBox(t);
        Vec2d cell[4];
        m_atlas.get4UVAt(0, cell);
        const VertexPC2T* v = vertices(box);
        EXPECT_EQ(v[0].m_uv2, cell[c.corner]);
        // The top-right part (cell 2) is untouched: its corners 0..3 on
        // grid vertices (0,4), (1,4), (1,5), (0,5).
        Vec2d right[4];
        m_atlas.get4UVAt(2, right);
        // A vertex index is 6 x row + column, so (1,4) is 10 and (1,5) is 11. The corners run top
        // left, bottom left, bottom right, top right. Turning part 0 must not disturb this part.
        EXPECT_EQ(v[4].m_uv2, right[0]);
        EXPECT_EQ(v[10].m_uv2, right[1]);
        EXPECT_EQ(v[11].m_uv2, right[2]);
        EXPECT_EQ(v[5].m_uv2, right[3]);
    }
    EXPECT_EQ(RenderBoxComponent_Template::getRotate(-90), 270);
    // The lowest s32 has no positive counterpart, so negating it would overflow. Its remainder by
    // 360 is -128, and adding 360 gives 232. It is spelled as a subtraction because 2147483648
    // does not fit an int literal.
    EXPECT_EQ(RenderBoxComponent_Template::getRotate(-2147483647 - 1), 232) << "no overflow on the way up";

    RenderBoxComponent* box = addBox(boxTemplate(0.25f, 0.25f));
    const QAN_MeshElement& element = box->m_boxMesh.getMeshElement(0);
    ASSERT_NE(element.m_indexBuffer, nullptr);
    // Nine parts of two triangles with three indices each.
    EXPECT_EQ(element.m_count, 54u);
    const u16* indices = static_cast<const u16*>(element.m_indexBuffer->mp_IndexBuffer);
    // The first part uses vertices 0, 1, 6 and 7. The second starts at vertex 2 and not at 1,
    // because columns 1 and 2 are two separate vertices at the same place.
    const u16 first[12] = {0, 1, 6, 1, 6, 7, 2, 3, 8, 3, 8, 9};
    for (u32 i = 0; i < 12; ++i)
        EXPECT_EQ(indices[i], first[i]) << i;
    EXPECT_EQ(indices[53], 35u);
}

TEST_F(RenderBoxTest, EdgesRepeatTheirCellAsOftenAsItFits)
{
    struct Case
    {
        const char* name;
        // The repeat count is the edge's length divided by the cell's width times the distance:
        // 2.0 / (0.25 x 4) gives 2 cells. A length of 0.1 gives 0.1, which is raised to 1. A width
        // or distance of 0 would divide by zero and also counts as 1. A distance of 1e-6 would ask
        // for eight million repeats and stops at MaxTileRepeat.
        f32 middle;       // length of the top edge
        u32 topCell;      // atlas entry of the top-middle part
        f32 uvToDistance;
        f32 wantWidth;    // u extent of the top edge's second coordinates
    } cases[] = {
            {"2.0 edge, 0.25 cell, distance 4", 2.0f, 1, 4.0f, 2 * kCell},
            {"a short edge still shows the cell once", 0.1f, 1, 4.0f, kCell},
            {"a cell without width shows once", 2.0f, 9, 4.0f, 0.0f},
            {"a distance of 0 shows once", 2.0f, 1, 0.0f, kCell},
            {"the count is capped", 2.0f, 1, 1e-6f, RenderBoxComponent::MaxTileRepeat * kCell},
    };
    LogSilencer quiet;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderBoxComponent_Template* t = boxTemplate(0.25f, 0.25f);
        t->m_atlasIndex[1] = c.topCell;
        // Cell 9 is the tenth entry: every index stays inside the atlas.
        t->m_backTopMiddleCornerAtlasTile = 1;
        t->m_xUVToDistance = c.uvToDistance;
        // The two side borders take 0.25 each, so adding 0.5 to the width leaves exactly c.middle
        // for the top edge.
        RenderBoxComponent* box = addBox(t, Vec2d(c.middle + 0.5f, 1.0f));
        const VertexPC2T* v = vertices(box);
        // Vertices 2 and 3 are the upper ends of the top-middle part, and 8 and 9 are the lower
        // ends one row further down. Both rows must stretch alike, or the repeated pattern would
        // shear.
        EXPECT_NEAR(v[3].m_uv2.m_x - v[2].m_uv2.m_x, c.wantWidth, 1e-4f);
        EXPECT_NEAR(v[9].m_uv2.m_x - v[8].m_uv2.m_x, c.wantWidth, 1e-4f) << "the lower row follows";
        EXPECT_TRUE(std::isfinite(v[3].m_uv2.m_x));
        // Only the top edge repeats: the bottom edge keeps one cell.
        EXPECT_NEAR(v[27].m_uv2.m_x - v[26].m_uv2.m_x, kCell, 1e-6f);
    }

    // A turned top edge repeats along v instead, its length measured with
    // the vertical distance.
    RenderBoxComponent_Template* t = boxTemplate(0.25f, 0.25f);
    t->m_backTopMiddleCornerAtlasTile = 1;
    // After a quarter turn the cell's v axis lies along the edge. The 2.0 edge is therefore
    // divided by the cell's height times m_yUVToDistance, 0.25 x 4, and again shows two cells. The
    // comparison takes the absolute value because the turn decides whether v rises or falls from
    // left to right.
    t->m_atlasRotate[1] = 90;
    t->m_yUVToDistance = 4.0f;
    RenderBoxComponent* box = addBox(t, Vec2d(2.5f, 1.0f));
    const VertexPC2T* v = vertices(box);
    EXPECT_NEAR(std::fabs(v[3].m_uv2.m_y - v[2].m_uv2.m_y), 2 * kCell, 1e-4f);
}

TEST_F(RenderBoxTest, WithoutACoveringAtlasTheWholeTextureSpansTheBox)
{
    struct Case
    {
        const char* name;
        bool atlas;
        // The atlas has entries 0 to 9, so index 10 is the first one outside it. A single bad part
        // is enough to drop the atlas for the whole box, including the eight parts whose indices
        // are valid.
        u32 badPart; // 9: none
    } cases[] = {{"no atlas", false, 9}, {"one index out of range", true, 4}, {"last index at the count", true, 8}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The atlas has to be swapped before addBox, since the mesh reads it during the build.
        m_texture->m_uvAtlas = c.atlas ? &m_atlas : nullptr;
        RenderBoxComponent_Template* t = boxTemplate(0.25f, 0.25f);
        // Tiling is left on to show that the fallback ignores it: a repeated top edge would make
        // the two coordinate sets differ.
        t->m_backTopMiddleCornerAtlasTile = 1;
        t->m_xUVToDistance = 4.0f;
        if (c.badPart < 9)
            t->m_atlasIndex[c.badPart] = 10;
        RenderBoxComponent* box = addBox(t, Vec2d(2.5f, 1.0f));
        const VertexPC2T* v = vertices(box);
        for (u32 i = 0; i < 36; ++i)
            EXPECT_EQ(v[i].m_uv2, v[i].m_uv) << i;
    }
    m_texture->m_uvAtlas = &m_atlas;
    const u32 indices[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    // All nine indices are small, so the missing atlas alone must give the refusal.
    EXPECT_FALSE(RenderBoxComponent::atlasCovers(nullptr, indices));
}

TEST_F(RenderBoxTest, FrontLayerDoublesTheVerticesAndDrawsTheSecondHalf)
{
    RenderBoxComponent_Template* t = boxTemplate(0.25f, 0.25f);
    // A diffuse texture in the front material is what turns the second layer on. Both layers live
    // in one vertex buffer, and the front is a second mesh element over it.
    t->m_frontMaterial.m_texSet.setTextureResID(TEXSET_ID_DIFFUSE, ResourceID(m_texture));
    RenderBoxComponent* box = addBox(t);
    EXPECT_EQ(box->m_useFrontTexture, 1);
    EXPECT_EQ(box->m_boxMesh.m_vtxBuffer->m_nVertex, 72u);
    ASSERT_EQ(box->m_boxMesh.getNbMeshElement(), 2u);
    const QAN_MeshElement& front = box->m_boxMesh.getMeshElement(1);
    EXPECT_EQ(front.m_count, 54u);
    const u16* indices = static_cast<const u16*>(front.m_indexBuffer->mp_IndexBuffer);
    u16 lo = 0xFFFF, hi = 0;
    for (u32 i = 0; i < 54; ++i)
    {
        lo = indices[i] < lo ? indices[i] : lo;
        hi = indices[i] > hi ? indices[i] : hi;
    }
    // The front element uses the same pattern of 54 indices moved up by 36, so it touches vertices
    // 36 to 71 and none of the back layer's.
    EXPECT_EQ(lo, 36u);
    EXPECT_EQ(hi, 71u);
    // The front layer's both sets are the cells.
    const VertexPC2T* v = vertices(box);
    // The back layer keeps box-wide coordinates in its first set and the cell in its second. The
    // front layer samples through the first set, so the cell has to stand there.
    EXPECT_EQ(v[36].m_uv, v[0].m_uv2);
    EXPECT_EQ(v[36].m_pos, v[0].m_pos);

    // Without a diffuse texture nothing is built.
    RenderBoxComponent_Template* bare = boxTemplate(0.25f, 0.25f);
    // The empty resource ID takes away the texture that boxTemplate put in. The true size then
    // stays at zero, although the box was given a size of 1 x 1.
    bare->m_backMaterial.m_texSet.setTextureResID(TEXSET_ID_DIFFUSE, ResourceID());
    RenderBoxComponent* none = addBox(bare);
    EXPECT_EQ(none->m_buildCount, 0u);
    EXPECT_EQ(none->getTrueSize(), Vec2d(0.0f, 0.0f));
}

// ---------------------------------------------------------------- box

TEST_F(RenderBoxTest, SetSizeAddsBordersAndRebuildsOnlyForARealChange)
{
    RenderBoxComponent_Template* t = boxTemplate(0.2f, 0.1f);
    t->m_addBordersOnSetSize = 1;
    RenderBoxComponent* box = addBox(t);
    box->setSize(Vec2d(1.0f, 0.5f));
    // With the flag set, the size passed in is that of the middle. The borders are added on both
    // sides: 1 + 2 x 0.2 is 1.4, and 0.5 + 2 x 0.1 is 0.7.
    EXPECT_FLOAT_EQ(box->getSize().m_x, 1.4f);
    EXPECT_FLOAT_EQ(box->getSize().m_y, 0.7f);
    const VertexPC2T* v = vertices(box);
    EXPECT_NEAR(v[3].m_pos.m_x - v[2].m_pos.m_x, 1.0f, 1e-5f) << "a middle of 1 x 0.5";
    // Vertices 12 and 18 start rows 2 and 3, the upper and lower edge of the middle band.
    EXPECT_NEAR(v[18].m_pos.m_y - v[12].m_pos.m_y, 0.5f, 1e-5f);
    const u32 builds = box->m_buildCount;
    // A difference of 0.000005 lies within the tolerance and must not cost a rebuild, while the
    // step to 1.1 costs exactly one.
    box->setSize(Vec2d(1.000005f, 0.5f));
    EXPECT_EQ(box->m_buildCount, builds);
    box->setSize(Vec2d(1.1f, 0.5f));
    EXPECT_EQ(box->m_buildCount, builds + 1);

    // A 2D box converts current-resolution pixels to world units.
    RenderBoxComponent_Template* flat = boxTemplate(0.0f, 0.0f);
    flat->m_is2D = 1;
    RenderBoxComponent* box2D = addBox(flat);
    box2D->setSize(Vec2d(64.0f, 128.0f));
    const f32 k = Pickable::currentResolutionToReferenceFactor();
    // 64 pixels make one world unit before the resolution factor is applied, so 64 x 128 becomes k
    // by 2k. The borders are 0 here and add nothing.
    EXPECT_FLOAT_EQ(box2D->getSize().m_x, k);
    EXPECT_FLOAT_EQ(box2D->getSize().m_y, 2.0f * k);
    EXPECT_TRUE(box2D->needsDraw2D());
    EXPECT_FALSE(box2D->needsDraw());
}

TEST_F(RenderBoxTest, ShadowIsABlackCopyDrawnFirstAndMayMoveTheBoxInstead)
{
    struct Case
    {
        // Both cases keep the same distance between box and shadow. Normally the box stays at the
        // actor and the shadow moves by the offset. Inverted, the shadow stays at the actor and
        // the box moves by the negated offset.
        bbool invert;
        Vec2d boxShift, shadowShift;
    } cases[] = {{0, Vec2d(0.0f, 0.0f), Vec2d(0.1f, -0.1f)}, {1, Vec2d(-0.1f, 0.1f), Vec2d(0.0f, 0.0f)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "inverted " << c.invert);
        RenderBoxComponent_Template* t = boxTemplate(0.1f, 0.1f);
        t->m_shadowOffset = Vec3d(0.1f, -0.1f, 0.01f);
        t->m_shadowAlpha = 0.5f;
        t->m_invertShadowOffset = c.invert;
        t->m_zOffset = 0.2f;
        RenderBoxComponent* box = addBox(t);
        Actor* actor = box->GetActor();
        actor->setPos(Vec3d(2.0f, 3.0f, 1.0f));
        ASSERT_TRUE(box->getUseShadow());
        // The list is emptied first, so that the two entries counted below come from this one
        // batch call.
        m_gfx.m_ZlistManager.getNodeAt(m_view->m_ZlistID)->m_renderZlist.reset();
        box->batchPrimitives(m_views);
        ASSERT_EQ(mainListCount(), 2u);
        EXPECT_EQ(mainEntry(0).m_primitive, &box->m_shadowMesh);
        // The shadow's depth is the actor's 1.0, plus the box's z offset of 0.2, plus the shadow's
        // own 0.01. Inverting affects x and y but not this depth, so the shadow keeps its place
        // before the box in both cases.
        EXPECT_FLOAT_EQ(mainEntry(0).m_depth, 1.0f + 0.2f + 0.01f);
        EXPECT_EQ(mainEntry(1).m_primitive, &box->m_boxMesh);
        EXPECT_FLOAT_EQ(mainEntry(1).m_depth, 1.2f);
        const auto boxT = box->m_boxMesh.m_Matrix.T();
        const auto shadowT = box->m_shadowMesh.m_Matrix.T();
        EXPECT_NEAR(boxT.m_x, 2.0f + c.boxShift.m_x, 1e-6f);
        EXPECT_NEAR(boxT.m_y, 3.0f + c.boxShift.m_y, 1e-6f);
        EXPECT_NEAR(shadowT.m_x, 2.0f + c.shadowShift.m_x, 1e-6f);
        EXPECT_NEAR(shadowT.m_y, 3.0f + c.shadowShift.m_y, 1e-6f);
        // Mirrored: the mesh is built with y down.
        EXPECT_LT(box->m_boxMesh.m_Matrix.J().m_y, 0.0f);
        // The shadow's alpha of 0.5 must stay on the shadow's mesh and not reach the box.
        EXPECT_FLOAT_EQ(box->m_alpha, 1.0f);
        const Color shade = box->m_shadowMesh.getCommonParam().m_colorFactor;
        EXPECT_EQ(shade.m_r + shade.m_g + shade.m_b, 0.0f);
        EXPECT_FLOAT_EQ(shade.m_a, 0.5f);
        // The shadow draws from the box's own vertex buffer, so a rebuilt box and its shadow have
        // to keep pointing at the same one.
        EXPECT_EQ(box->m_shadowMesh.m_vtxBuffer, box->m_boxMesh.m_vtxBuffer);
        m_gfx.m_ZlistManager.getNodeAt(m_view->m_ZlistID)->m_renderZlist.reset();
    }

    // No offset, or no alpha: no shadow, for good.
    for (const Vec3d& offset : {Vec3d(0.0f, 0.0f, 0.0f), Vec3d(0.1f, 0.1f, 0.0f)})
    {
        RenderBoxComponent_Template* t = boxTemplate(0.1f, 0.1f);
        t->m_shadowOffset = offset;
        // Each round lacks one condition: the zero offset gets an alpha of 0.5, and the real
        // offset gets an alpha of 0.
        t->m_shadowAlpha = offset.m_x == 0.0f ? 0.5f : 0.0f;
        RenderBoxComponent* box = addBox(t);
        EXPECT_FALSE(box->getUseShadow());
        box->setShadowOffset(Vec3d(1.0f, 1.0f, 1.0f));
        // A box that started without a shadow ignores later offsets, so the value from the
        // template is still there and batching adds a single primitive.
        EXPECT_EQ(box->m_shadowOffset, offset);
        box->batchPrimitives(m_views);
        EXPECT_EQ(mainListCount(), 1u);
        m_gfx.m_ZlistManager.getNodeAt(m_view->m_ZlistID)->m_renderZlist.reset();
    }
}

TEST_F(RenderBoxTest, HiddenBoxStillGrowsItsActorsBox)
{
    RenderBoxComponent* box = addBox(boxTemplate(0.2f, 0.1f), Vec2d(2.0f, 1.0f));
    Actor* actor = box->GetActor();
    actor->setPos(Vec3d(5.0f, 0.0f, 0.0f));
    // Switching drawing off stops the batching but not Update, which goes on adding the box's
    // extent to the actor's box.
    box->enableDraw(false);
    box->batchPrimitives(m_views);
    EXPECT_EQ(mainListCount(), 0u);
    box->Update(0.0f);
    const AABB& grown = actor->getAABB();
    // A width of 2 centred on x = 5 reaches from 4 to 6, and a height of 1 reaches 0.5 to either
    // side of y = 0. The checks are one-sided because the actor's box may be larger than this one
    // part.
    EXPECT_LE(grown.m_Min.m_x, 4.0f);
    EXPECT_GE(grown.m_Max.m_x, 6.0f);
    EXPECT_LE(grown.m_Min.m_y, -0.5f);
    EXPECT_GE(grown.m_Max.m_y, 0.5f);
    box->enableDraw(true);
    box->batchPrimitives(m_views);
    EXPECT_EQ(mainListCount(), 1u);
}

TEST_F(RenderBoxTest, AnchoredMeshesFollowTheBoxSize)
{
    AnimMeshVertex* amv = new (MemoryId::mId_Resource) AnimMeshVertex();
    AnimMeshVertexResource resource{Path("box/anchors.amv")};
    // The resource is a local whose data is attached by hand, without loading. The data therefore
    // has to be detached and deleted by hand at the end of the test.
    resource.m_pOwnerData = amv;
    auto* amvTemplate = new (MemoryId::mId_Serialization) AnimMeshVertexComponent_Template();
    amvTemplate->m_amvResourceID = ResourceID(&resource);

    RenderBoxComponent_Template* t = boxTemplate(0.25f, 0.25f);
    t->m_useAnimMeshVertex = 1;
    t->m_amvList.resize(3);
    t->m_amvList[0].m_pos = Vec3d(0.0f, 0.0f, 0.0f);      // top-left corner
    t->m_amvList[1].m_pos = Vec3d(1.0f, 0.5f, 5.0f);      // right border, middle row
    // This anchor appears only when the box is at least 2 wide. It is missing at width 1 and
    // present at 3 and 2.5, which is why the count moves between 2 and 3 below.
    t->m_amvList[1].m_xMin = 2.0f;
    t->m_amvList[2].m_pos = Vec3d(0.0f, 0.0f, -7.0f);     // negative code: top-left
    t->m_amvList[2].m_color = Color(1.0f, 1.0f, 0.0f, 0.0f);
    RenderBoxComponent* box = addBox(t, Vec2d(1.0f, 1.0f), {amvTemplate});
    auto* anchors = box->GetActor()->GetComponent<AnimMeshVertexComponent>();
    ASSERT_NE(anchors, nullptr);
    EXPECT_EQ(anchors->m_useActorTransform, 0);
    box->computeAMV();
    EXPECT_EQ(anchors->getAMVCount(), 2u);
    box->setSize(Vec2d(3.0f, 1.0f));
    ASSERT_EQ(anchors->getAMVCount(), 3u);
    // Right border, middle row: x = 3/2 - 0 x 0.25; y = 0 (3D: mirrored).
    EXPECT_NEAR(anchors->getAMV(1)->m_transform.m_pos.m_x, 1.5f, 1e-6f);
    EXPECT_NEAR(anchors->getAMV(1)->m_transform.m_pos.m_y, 0.0f, 1e-6f);
    // The left edge of a box 3 wide is at -1.5, and the top of one 1 high is at +0.5, since y
    // points up here. Indices 1 and 2 are read while all three anchors are present, because a
    // hidden one shortens the list.
    EXPECT_NEAR(anchors->getAMV(2)->m_transform.m_pos.m_x, -1.5f, 1e-6f);
    EXPECT_NEAR(anchors->getAMV(2)->m_transform.m_pos.m_y, 0.5f, 1e-6f);
    EXPECT_EQ(anchors->getAMV(2)->m_color.getAsU32(), Color(1.0f, 1.0f, 0.0f, 0.0f).getAsU32());
    box->setSize(Vec2d(1.0f, 1.0f));
    EXPECT_EQ(anchors->getAMVCount(), 2u);
    box->setSize(Vec2d(2.5f, 1.0f));
    EXPECT_EQ(anchors->getAMVCount(), 3u);

    // Indices past the list are ignored.
    LogSilencer quiet;
    // With three anchors, index 3 is the first one past the end.
    anchors->setAMVFrame(7, 3);
    anchors->setAMVColor(3, Color::white());
    EXPECT_EQ(anchors->getAMV(3), nullptr);
    // The actors must go while the local resource and its mesh data still exist, because the
    // anchor component refers to them. The fixture's own TearDown runs this base step once more
    // afterwards, so it has to tolerate a second call.
    GameplayActorFixture::TearDown();
    resource.m_pOwnerData = nullptr;
    deleteCategory(amv);
}

// ---------------------------------------------------------------- cooked data

TEST(RenderBoxData, CookedDataReadsBackAndHostileDataIsRefused)
{
    RenderBoxComponent_Template written;
    written.m_is2D = 1;
    written.m_leftWidth = 0.3f;
    written.m_atlasIndex[4] = 7;
    written.m_atlasRotate[2] = -90;
    written.m_backMiddleRightCornerAtlasTile = 1;
    written.m_shadowOffset = Vec3d(0.1f, -0.1f, 0.01f);
    written.m_amvList.resize(1);
    written.m_amvList[0].m_xMin = 2.5f;
    written.m_amvList[0].m_pos = Vec3d(0.5f, 0.5f, -4.0f);
    RenderBoxComponent_Template read;
    ASSERT_TRUE(QANTest::readCooked(read, QANTest::writeCooked(written)));
    EXPECT_EQ(read.m_is2D, 1);
    EXPECT_FLOAT_EQ(read.m_leftWidth, 0.3f);
    EXPECT_EQ(read.m_atlasIndex[4], 7u);
    // The rotation is stored as written, -90, and brought into range when it is asked for.
    EXPECT_EQ(read.getPartRotate(2), 270);
    EXPECT_EQ(read.m_backMiddleRightCornerAtlasTile, 1);
    EXPECT_EQ(read.m_shadowOffset, Vec3d(0.1f, -0.1f, 0.01f));
    ASSERT_EQ(read.m_amvList.size(), 1u);
    EXPECT_FLOAT_EQ(read.m_amvList[0].m_xMin, 2.5f);

    RenderBoxComponent box;
    box.m_size = Vec2d(2.0f, 0.5f);
    box.m_uvRatio = Vec2d(3.0f, 4.0f);
    box.m_uvPivot = Vec2d(0.5f, 0.25f);
    box.m_primitiveParam.m_colorFactor = Color(1.0f, 1.0f, 0.5f, 0.25f);
    RenderBoxComponent boxBack;
    ASSERT_TRUE(QANTest::readCooked(boxBack, QANTest::writeCooked(box)));
    EXPECT_EQ(boxBack.m_size, Vec2d(2.0f, 0.5f));
    EXPECT_EQ(boxBack.m_uvRatio, Vec2d(3.0f, 4.0f));
    EXPECT_EQ(boxBack.m_uvPivot, Vec2d(0.5f, 0.25f));
    // The colours are compared in packed form, so a component such as 0.5 that is rounded when
    // packed does not fail the check.
    EXPECT_EQ(boxBack.m_primitiveParam.m_colorFactor.getAsU32(), box.m_primitiveParam.m_colorFactor.getAsU32());

    LogSilencer quiet;
    // Hostile values written as they stand, refused on reading; bad atlas
    // indices and rotations are data the mesh copes with (see the mesh
    // tables), so they read back.
    struct Case
    {
        const char* what;
        // A lambda without captures converts to this plain function pointer. It spoils one field
        // of an otherwise default template, so a refusal can have just that one cause.
        void (*spoil)(RenderBoxComponent_Template&);
        bool accepted;
    } cases[] = {
            {"negative border", [](RenderBoxComponent_Template& t) { t.m_topHeight = -1.0f; }, false},
            {"border not a number", [](RenderBoxComponent_Template& t) { t.m_rightWidth = std::nanf(""); }, false},
            {"infinite distance", [](RenderBoxComponent_Template& t) { t.m_xUVToDistance = INFINITY; }, false},
            {"blend mode 40", [](RenderBoxComponent_Template& t) { t.m_blendMode = 40; }, false},
            {"material type 99", [](RenderBoxComponent_Template& t) { t.m_matType = 99; }, false},
            {"atlas index past any atlas", [](RenderBoxComponent_Template& t) { t.m_atlasIndex[0] = 0xFFFFFFFFu; }, true},
            {"rotation at the bottom of the range",
             [](RenderBoxComponent_Template& t) { t.m_atlasRotate[3] = -2147483647 - 1; }, true},
    };
    for (const Case& c : cases)
    {
        RenderBoxComponent_Template hostile;
        c.spoil(hostile);
        RenderBoxComponent_Template back;
        EXPECT_EQ(QANTest::readCooked(back, QANTest::writeCooked(hostile)), c.accepted) << c.what;
    }
    // A record cut anywhere is refused.
    const std::vector<u8> bytes = QANTest::writeCooked(written);
    // The cuts fall near the start, in the middle and one byte before the end. The last shows that
    // even the final field's read is checked.
    for (size_t cut : {size_t(4), bytes.size() / 2, bytes.size() - 1})
    {
        RenderBoxComponent_Template back;
        EXPECT_FALSE(QANTest::readCooked(back, std::vector<u8>(bytes.begin(), bytes.begin() + long(cut)))) << cut;
    }
    RenderBoxComponent nanBox;
    // The instance has its own reading path, so it needs its own check that a size which is not a
    // number is refused.
    nanBox.m_size = Vec2d(std::nanf(""), 1.0f);
    RenderBoxComponent nanBack;
    EXPECT_FALSE(QANTest::readCooked(nanBack, QANTest::writeCooked(nanBox)));
}

} // namespace
