// Mesh drawing of the console back end: the display-list cache (index width,
// reuse, eviction on the console clock, never replaying indices that are
// gone), direct index streams, immediate vertices, the two vertex overlays,
// and one frame of indexed meshes compared with a reference picture.

#include "GFXAdapterWIITestSupport.h"
#include "WiiTextureSupport.h"

#include "engine/AdaptersInterfaces/VertexBuffer.h"
#include "engine/display/Primitives/QAN_Mesh.h"
#include "engine/display/VertexFormats.h"
#include "engine/display/material/GFX_MATERIAL.h"
#include "engine/resources/ResourceID.h"
#include "platform/gx/GxTestSupport.h"
#include "platform/os/os.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

using namespace QAN;
using QANTest::ProbeGFXAdapter_WII;

namespace
{

using Family = GFXAdapter_WII::DisplayListFamily;

// One coloured point as the fixture copies it into a vertex buffer of format 3. The colour is
// packed with red in the top byte and alpha in the lowest, so 0xFF0000FF is opaque red.
struct VertexPC
{
    f32 x, y, z;
    u32 color;
};
// The vectors are copied into buffer memory byte for byte with sizeof(VertexPC) as the stride, so
// padding or a wider member would shift each vertex after the first.
static_assert(sizeof(VertexPC) == 16);

// An opaque w x h picture with colour ramps (alpha testing never cuts it).
QANTools::TexCookPicture opaqueRamp(u32 w, u32 h)
{
    QANTools::TexCookPicture p = WiiTextureTest::rampPicture(w, h);
    // The bytes run R, G, B, A for each pixel, so starting at 3 and stepping by 4 touches the
    // alpha bytes only and leaves the ramps as they were.
    for (size_t i = 3; i < p.rgba.size(); i += 4)
        p.rgba[i] = 255;
    return p;
}

// The back end started over the graphics and video stand-ins, drawing in
// pixels (y up), depth off, holding the rendering lock.
class GFXAdapterWIIMeshTest : public WiiTextureTest::WiiFixture
{
protected:
    void SetUp() override
    {
        WiiFixture::SetUp();
        vi::init(vi::Backend_Headless);
        // Takes the place of whatever adapter the base fixture holds; probe() relies on this
        // object being of the derived type.
        m_adapter = std::make_unique<ProbeGFXAdapter_WII>();
        m_adapter->setResolution(640, 456);
        ASSERT_TRUE(m_adapter->init());
        m_adapter->LockRendering();
        probe().setUpPixelSpace();
        m_adapter->setAlphaBlend(GFX_BLEND_COPY);
        m_adapter->m_curPassType = GFX_ZLIST_PASS_REGULAR;
        gx::setZMode(false, gx::Compare_Always, false);
        gx::clearEfb(0x000000FF, gx::DEPTH_MAX);
    }
    // Buffers go back through the adapter while it still exists and the rendering lock is still
    // held. The base fixture is torn down after that, and video last, the reverse of SetUp.
    void TearDown() override
    {
        for (auto& vb : m_vertexBuffers)
            m_adapter->releaseVertexBuffer(vb.get());
        for (auto& ib : m_indexBuffers)
            m_adapter->releaseIndexBuffer(ib.get());
        m_adapter->UnlockRendering();
        WiiFixture::TearDown();
        vi::shutdown();
    }
    // The cast is unchecked. It holds because SetUp stores a ProbeGFXAdapter_WII in m_adapter and
    // no test here replaces it.
    ProbeGFXAdapter_WII& probe() { return static_cast<ProbeGFXAdapter_WII&>(*m_adapter); }

    // A static vertex buffer holding `vertices`, released with the fixture.
    template <typename Vertex>
    QAN_VertexBuffer& vertexBuffer(int format, const std::vector<Vertex>& vertices)
    {
        m_vertexBuffers.push_back(std::make_unique<QAN_VertexBuffer>());
        QAN_VertexBuffer& vb = *m_vertexBuffers.back();
        // The description has to be complete before createVertexBuffer, which gets nothing but
        // this object to work from. m_size is a byte count: three VertexPC give 3 * 16 = 48.
        vb.m_vertexFormat = format;
        vb.m_structVertexSize = sizeof(Vertex);
        vb.m_nVertex = u32(vertices.size());
        vb.m_size = u32(vertices.size() * sizeof(Vertex));
        m_adapter->createVertexBuffer(&vb);
        // An EXPECT instead of an ASSERT, because ASSERT macros return without a value and this
        // helper returns a reference. The copy below therefore needs its own null test.
        EXPECT_NE(vb.mp_VertexBuffer, nullptr);
        if (vb.mp_VertexBuffer)
            std::memcpy(vb.mp_VertexBuffer, vertices.data(), vb.m_size);
        return vb;
    }
    // Index memory for `ib` holding `indices`.
    void fill(QAN_IndexBuffer& ib, const std::vector<u16>& indices)
    {
        // The count is set first because createIndexBuffer receives only the buffer object. A
        // failed ASSERT leaves just this helper, not the test that called it.
        ib.m_nIndices = u32(indices.size());
        m_adapter->createIndexBuffer(&ib);
        ASSERT_NE(ib.mp_IndexBuffer, nullptr);
        std::memcpy(ib.mp_IndexBuffer, indices.data(), indices.size() * sizeof(u16));
    }
    // An index buffer released with the fixture.
    QAN_IndexBuffer& indexBuffer(const std::vector<u16>& indices)
    {
        m_indexBuffers.push_back(std::make_unique<QAN_IndexBuffer>());
        fill(*m_indexBuffers.back(), indices);
        return *m_indexBuffers.back();
    }
    // Colour (without alpha) at x, y of the drawing's space (y up), through
    // the console's scale from render units to frame-buffer pixels.
    u32 colorAt(u32 x, u32 y) const
    {
        // Drawing space has y up and the frame buffer has y down, so y is flipped before both axes
        // are scaled. The mask drops alpha, which makes a pixel of the 0x000000FF clear colour
        // read as plain 0; the tests use 0 to mean that nothing was drawn there.
        const f32 top = f32(gx::EFB_HEIGHT) - f32(y);
        return gx::peekColor(u32(f32(x) * m_adapter->getEFBScaleWidth()),
                             u32(top * m_adapter->getEFBScaleHeight())) & 0xFFFFFF00u;
    }
    // A copy-blended material over an opaque ramp texture.
    GFX_MATERIAL rampMaterial(u32 side)
    {
        // Every call cooks and loads its own texture of side by side texels. Callers put empty
        // ResourceIDs back into the texture slots, in the mesh's material too, before they end.
        GFX_MATERIAL material;
        material.m_blendMode = GFX_BLEND_COPY;
        material.m_texSet.m_textureResID[TEXSET_ID_DIFFUSE] =
            ResourceID(load("ramp.tga", WiiTextureTest::cooked(opaqueRamp(side, side), {})));
        return material;
    }
    // Number of display lists now cached for one vertex format family; the tests use it to see
    // whether a draw recorded, reused or dropped a list.
    size_t lists(Family family) const { return m_adapter->getDisplayListMap(family).size(); }

    // Held by pointer because the helpers hand out references to the buffers: the vector may move
    // its elements as it grows, while the buffers themselves stay where they are.
    std::vector<std::unique_ptr<QAN_VertexBuffer>> m_vertexBuffers;
    std::vector<std::unique_ptr<QAN_IndexBuffer>> m_indexBuffers;
};



// Builds one right-angled triangle per entry, with its square corner at (x, 100) and legs of
// length size to the right and upwards. {20, red} with size 40 gives (20,100), (60,100), (20,140),
// so a probe at x + 10, 110 is well inside, as 10 + 10 is less than 40.
std::vector<VertexPC> pcTriangles(const std::vector<std::pair<f32, u32>>& leftEdges, f32 size)
{
    std::vector<VertexPC> out;
    for (const auto& [x, color] : leftEdges)
    {
        out.push_back({x, 100.0f, 0.0f, color});
        out.push_back({x + size, 100.0f, 0.0f, color});
        out.push_back({x, 100.0f + size, 0.0f, color});
    }
    return out;
}

// Pins the point where a list changes from one-byte to two-byte indices. Without an index buffer
// the start counts as well: 10 + 245 = 255 needs two bytes, 10 + 244 = 254 does not. With an index
// buffer the entries decide, so 300 small ones stay at one byte. The frieze format is also bound
// by its vertex count, even when its entries are small.
TEST_F(GFXAdapterWIIMeshTest, IndexWidthFollowsTheLargestIndexTheListSends)
{
    struct Case
    {
        const char* name;
        int format;
        u32 start, count;
        // Index buffer entries: none, all small, or one of them 300.
        enum { None, Small, OneLarge } indices;
        bool index16;
    } cases[] = {
        {"255 from 0, no index buffer", 7, 0, 255, Case::None, true},
        {"254 from 0, no index buffer", 7, 0, 254, Case::None, false},
        {"245 from 10, no index buffer", 7, 10, 245, Case::None, true},
        {"244 from 10, no index buffer", 7, 10, 244, Case::None, false},
        {"300 small entries", 7, 0, 300, Case::Small, false},
        {"one entry above 254", 7, 0, 30, Case::OneLarge, true},
        {"frieze: 255 entries", 0x8187, 0, 255, Case::Small, true},
        {"frieze: 254 entries", 0x8187, 0, 254, Case::Small, false},
        // Its colours and coordinates are still addressed by the entries.
        {"frieze: one entry above 254", 0x8187, 0, 30, Case::OneLarge, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QAN_VertexBuffer vb;
        vb.m_vertexFormat = c.format;
        // Room for 32768 bytes that are never filled in: this test looks at the recorded list's
        // width and length, not at pixels.
        vb.m_size = 512 * 64;
        m_adapter->createVertexBuffer(&vb);
        QAN_IndexBuffer ib;
        QAN_MeshElement element;
        element.m_startVertex = c.start;
        element.m_count = c.count;
        if (c.indices != Case::None)
        {
            // The remainder keeps entries within 0 to 249, so a count of 300 does not by itself
            // produce a large index.
            std::vector<u16> entries(c.count);
            for (u32 i = 0; i < c.count; ++i)
                entries[i] = u16(i % 250);
            // The large entry sits in the middle, at position 15 of 30, where a check of only the
            // first or last entry would miss it.
            if (c.indices == Case::OneLarge)
                entries[c.count / 2] = 300;
            fill(ib, entries);
            element.m_indexBuffer = &ib;
        }
        // The stage set-up comes before the lookup because it affects how many attributes a list
        // sends per vertex, and with that the size checked below.
        m_adapter->setTev(GFXAdapter_WII::TEV_TC);
        const GFXAdapter_WII::GFXDisplayList* list = m_adapter->FindOrCreateMeshElementDisplayList(&vb, element);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->m_bUseInd16, c.index16);
        // Header, then three indices a vertex of one or two bytes each.
        EXPECT_EQ(list->m_size, 3u + c.count * 3u * (c.index16 ? 2u : 1u));
        m_adapter->releaseIndexBuffer(&ib);
        // The buffers and the element live for one row only. Dropping the lists here makes the
        // next row record its own instead of meeting one keyed on objects that have gone.
        m_adapter->releaseDisplayLists();
        m_adapter->releaseVertexBuffer(&vb);
    }
    EXPECT_EQ(gx::getMisuseCount(), 0u);
}

// Follows three lists over a clock moved by hand. All are used at 100 ms. At 600 ms they are 500
// ms old and stay. At 700 ms a is drawn again, so b and c, now 600 ms old, go one per check. After
// another 600 ms without use a goes as well.
TEST_F(GFXAdapterWIIMeshTest, ListsAreRecordedOnceAndTheFirstStaleOneIsFreedEachFrame)
{
    // The clock mode is global to the process, so it is saved here and put back at the end of the
    // test. With a fixed step, the time stamped on a list can be compared exactly with
    // os::getTime().
    const os::ClockMode clock = os::getClockMode();
    os::setClockMode(os::ClockMode_FixedStep);
    QAN_VertexBuffer& vb = vertexBuffer(3, pcTriangles({{20, 0xFF0000FF}, {80, 0x00FF00FF}, {140, 0x0000FFFF}}, 40));
    QAN_Mesh mesh;
    mesh.m_vtxBuffer = &vb;
    // Keys order by count first: the three elements lie in this order.
    QAN_MeshElement a, b, c;
    a.m_count = 3;
    b.m_count = 6;
    c.m_count = 9;
    m_adapter->setTev(GFXAdapter_WII::TEV_C);

    m_adapter->drawMeshElement(mesh, &vb, a);
    const GFXAdapter_WII::GFXDisplayList* first = m_adapter->FindOrCreateMeshElementDisplayList(&vb, a);
    // The address of the recorded commands is kept so that the lookup after the second draw can
    // show that the same recording is still in use.
    const void* memory = first->m_ptr;
    os::advanceClock(os::millisecondsToTicks(100));
    m_adapter->drawMeshElement(mesh, &vb, a);
    EXPECT_EQ(lists(GFXAdapter_WII::DisplayListMap_PC), 1u);
    EXPECT_EQ(m_adapter->FindOrCreateMeshElementDisplayList(&vb, a)->m_ptr, memory);
    // Drawing from a cached list renews its time stamp. Without that, a mesh drawn every frame
    // would still lose its list once the age limit had passed.
    EXPECT_EQ(first->m_usage, os::getTime());
    EXPECT_EQ(colorAt(30, 110), 0xFF000000u);

    m_adapter->drawMeshElement(mesh, &vb, b);
    m_adapter->drawMeshElement(mesh, &vb, c);
    EXPECT_EQ(lists(GFXAdapter_WII::DisplayListMap_PC), 3u);
    // Only c reaches the third triangle: its nine vertices include the one starting at x = 140,
    // while a stops after the first triangle and b after the second.
    EXPECT_EQ(colorAt(150, 110), 0x0000FF00u);

    // 500 ms is not yet too old.
    os::advanceClock(os::millisecondsToTicks(500));
    // The age limit is exclusive: b and c were last used exactly 500 ms ago and all three lists
    // survive.
    m_adapter->CheckDeprecatedDL();
    EXPECT_EQ(lists(GFXAdapter_WII::DisplayListMap_PC), 3u);
    // a is kept fresh: each check frees the first stale list after it.
    os::advanceClock(os::millisecondsToTicks(100));
    m_adapter->drawMeshElement(mesh, &vb, a);
    // Here b and c are both 600 ms old, yet only b, the first stale one in key order, is freed.
    // Counts 3 and 9 remain.
    m_adapter->CheckDeprecatedDL();
    const auto& pc = m_adapter->getDisplayListMap(GFXAdapter_WII::DisplayListMap_PC);
    ASSERT_EQ(pc.size(), 2u);
    EXPECT_EQ(pc.begin()->first.m_count, 3u);
    EXPECT_EQ((++pc.begin())->first.m_count, 9u);
    m_adapter->CheckDeprecatedDL();
    EXPECT_EQ(lists(GFXAdapter_WII::DisplayListMap_PC), 1u);
    EXPECT_EQ(m_adapter->getDisplayListMap(GFXAdapter_WII::DisplayListMap_PC).begin()->first.m_count, 3u);
    os::advanceClock(os::millisecondsToTicks(600));
    m_adapter->CheckDeprecatedDL();
    EXPECT_EQ(lists(GFXAdapter_WII::DisplayListMap_PC), 0u);

    // The refraction set-up sends the coordinates twice: its own list.
    QAN_VertexBuffer& textured = vertexBuffer(7, std::vector<VertexPCT>(4));
    // The same buffer and element are looked up under two stage set-ups. The key holds the
    // attribute count, 4 for refraction and 3 for plain texturing, so neither set-up can replay a
    // list whose vertices have the other's layout.
    QAN_MeshElement e;
    e.m_count = 3;
    m_adapter->setTev(GFXAdapter_WII::TEV_REFRACTION);
    const auto* refraction = m_adapter->FindOrCreateMeshElementDisplayList(&textured, e);
    m_adapter->setTev(GFXAdapter_WII::TEV_TC);
    const auto* plain = m_adapter->FindOrCreateMeshElementDisplayList(&textured, e);
    ASSERT_NE(refraction, plain);
    EXPECT_EQ(lists(GFXAdapter_WII::DisplayListMap_PCT), 2u);
    const auto& pct = m_adapter->getDisplayListMap(GFXAdapter_WII::DisplayListMap_PCT);
    EXPECT_EQ(pct.begin()->first.m_vtxAttrNb, 3u);
    EXPECT_EQ((++pct.begin())->first.m_vtxAttrNb, 4u);
    EXPECT_EQ(gx::getMisuseCount(), 0u);
    os::setClockMode(clock);
}

// A cached list has its indices baked in, so it must vanish when they are released or rewritten.
// The test builds the worst case, in which the buffer address, the element and the count are all
// unchanged and only the index contents differ.
TEST_F(GFXAdapterWIIMeshTest, IndicesThatAreGoneAreNeverReplayed)
{
    QAN_VertexBuffer& vb = vertexBuffer(3, pcTriangles({{20, 0xFF0000FF}, {200, 0x00FF00FF}}, 40));
    QAN_Mesh mesh;
    mesh.m_vtxBuffer = &vb;
    m_adapter->setTev(GFXAdapter_WII::TEV_C);

    // One slot of storage stands for an allocator handing a freed index
    // buffer's address to the next one.
    alignas(QAN_IndexBuffer) unsigned char slot[sizeof(QAN_IndexBuffer)];
    QAN_IndexBuffer* first = new (slot) QAN_IndexBuffer;
    fill(*first, {0, 1, 2});
    QAN_MeshElement element;
    element.m_indexBuffer = first;
    element.m_count = 3;
    m_adapter->drawMeshElement(mesh, &vb, element);
    EXPECT_EQ(colorAt(30, 110), 0xFF000000u);
    // Released before the destructor runs, because the adapter needs the live object to find its
    // memory and the lists recorded from it.
    m_adapter->releaseIndexBuffer(first);
    first->~QAN_IndexBuffer();

    QAN_IndexBuffer* second = new (slot) QAN_IndexBuffer;
    ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
    fill(*second, {3, 4, 5});
    gx::clearEfb(0x000000FF, gx::DEPTH_MAX);
    // The element still holds the old pointer, which now names the second buffer. Entries 3, 4, 5
    // choose the green triangle at x = 200, so red at (30, 110) could only come from the old
    // recording.
    m_adapter->drawMeshElement(mesh, &vb, element);
    EXPECT_EQ(colorAt(30, 110), 0u) << "the freed buffer's indices were replayed";
    EXPECT_EQ(colorAt(210, 110), 0x00FF0000u);

    // Rewritten in place: the next draw follows the new indices.
    void* data = nullptr;
    // Writing through a lock leaves pointer and count as they were, so the cache cannot notice the
    // change from its key. The list count of 0 after the unlock shows that the lists were dropped
    // before any new draw.
    m_adapter->LockIndexBuffer(second, &data);
    const u16 back[3] = {0, 1, 2};
    std::memcpy(data, back, sizeof(back));
    m_adapter->UnlockIndexBuffer(second);
    EXPECT_EQ(lists(GFXAdapter_WII::DisplayListMap_PC), 0u);
    gx::clearEfb(0x000000FF, gx::DEPTH_MAX);
    m_adapter->drawMeshElement(mesh, &vb, element);
    EXPECT_EQ(colorAt(30, 110), 0xFF000000u);
    EXPECT_EQ(colorAt(210, 110), 0u);
    m_adapter->releaseIndexBuffer(second);
    second->~QAN_IndexBuffer();
    EXPECT_EQ(lists(GFXAdapter_WII::DisplayListMap_PC), 0u);

    // Elements key the skinned format's lists: a new element where a freed
    // one lay is not the freed one.
    QAN_VertexBuffer& skinned = vertexBuffer(0x17, std::vector<VertexPCBT>(3));
    alignas(QAN_MeshElement) unsigned char elementSlot[sizeof(QAN_MeshElement)];
    QAN_MeshElement* old = new (elementSlot) QAN_MeshElement;
    old->m_count = 3;
    const auto* oldList = m_adapter->FindOrCreateMeshElementDisplayList(&skinned, *old);
    old->~QAN_MeshElement();
    QAN_MeshElement* fresh = new (elementSlot) QAN_MeshElement;
    fresh->m_count = 3;
    // Both elements have the same address and count, so the lookup must tell them apart by
    // something else. The old list is not freed by the element's destructor, which is why two
    // lists are counted afterwards.
    EXPECT_NE(m_adapter->FindOrCreateMeshElementDisplayList(&skinned, *fresh), oldList);
    EXPECT_EQ(lists(GFXAdapter_WII::DisplayListMap_PCBT), 2u);
    fresh->~QAN_MeshElement();
    EXPECT_EQ(gx::getMisuseCount(), 0u);
}

// Draws the same geometry through drawMeshElement and then through the direct calls, and compares
// the two frames byte for byte. Any difference in index width, attribute order or vertex start
// between the two paths shows up as a differing pixel.
TEST_F(GFXAdapterWIIMeshTest, ReplayedListsDrawWhatDirectStreamingDraws)
{
    Texture* ramp = load("ramp.tga", WiiTextureTest::cooked(opaqueRamp(8, 8), {}));
    std::vector<VertexPCT> vertices;
    for (u32 i = 0; i < 12; ++i)
    {
        VertexPCT v;
        // Two rows of six points, 45 apart in x, with odd ones raised by 30. Vertex 7 lands at x =
        // 40 + 45 = 85 and y = 60 + 150 + 30 = 240. The colour's red byte also grows by one per
        // vertex, so a wrong index changes the picture.
        v.m_pos = Vec3d(40.0f + 45.0f * f32(i % 6), 60.0f + 150.0f * f32(i / 6) + 30.0f * f32(i % 2), 0.0f);
        v.m_color = 0x204080FFu + (i << 24);
        v.m_uv = Vec2d(f32(i % 3) * 0.5f, f32(i % 2));
        vertices.push_back(v);
    }
    QAN_VertexBuffer& pct = vertexBuffer(7, vertices);
    QAN_IndexBuffer& ib = indexBuffer({0, 1, 2, 2, 1, 3, 3, 4, 5, 6, 7, 8, 8, 9, 10, 10, 11, 6});
    QAN_VertexBuffer& pc = vertexBuffer(3, pcTriangles({{300, 0xC08040FF}, {360, 0x40C080FF}}, 50));
    QAN_Mesh mesh;

    struct Case
    {
        const char* name;
        QAN_VertexBuffer* vb;
        QAN_IndexBuffer* ib;
        u32 start, count;
        GFXAdapter_WII::Tev_Type tev;
    } cases[] = {
        {"index buffer, textured", &pct, &ib, 0, 18, GFXAdapter_WII::TEV_TC},
        {"vertex range", &pc, nullptr, 3, 3, GFXAdapter_WII::TEV_C},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QAN_MeshElement element;
        element.m_indexBuffer = c.ib;
        element.m_startVertex = c.start;
        element.m_count = c.count;
        mesh.m_vtxBuffer = c.vb;
        m_adapter->SetTexture(0, ramp, 1);
        m_adapter->setTev(c.tev);

        gx::clearEfb(0x000000FF, gx::DEPTH_MAX);
        m_adapter->drawMeshElement(mesh, c.vb, element);
        // The frame is copied out because the clear before the streamed draw overwrites it.
        const std::vector<u8> replayed(gx::efbColorBytes(), gx::efbColorBytes() + gx::EFB_WIDTH * gx::EFB_HEIGHT * 4);

        gx::clearEfb(0x000000FF, gx::DEPTH_MAX);
        m_adapter->setVertexBuffer(c.vb);
        if (c.ib)
        {
            // The internal draw is entered directly here, so the test finalizes the stages itself.
            // No start vertex is passed on this path; the row that takes it starts at 0.
            m_adapter->finalizeTevSetting();
            m_adapter->drawIndexedVertexBuffer_internal(GFX_TRIANGLES, c.vb, c.ib, c.count);
        }
        else
            m_adapter->DrawVertexBuffer(GFX_TRIANGLES, c.start, c.count);
        const std::vector<u8> streamed(gx::efbColorBytes(), gx::efbColorBytes() + gx::EFB_WIDTH * gx::EFB_HEIGHT * 4);

        // Counts pixels with any colour, leaving out alpha because the clear sets it to 255. Two
        // empty frames would also be equal, so the comparison means something only once enough has
        // been drawn.
        u32 drawn = 0;
        for (size_t p = 0; p < replayed.size(); p += 4)
            drawn += replayed[p] != 0 || replayed[p + 1] != 0 || replayed[p + 2] != 0;
        EXPECT_GT(drawn, 500u);
        EXPECT_TRUE(replayed == streamed);
    }
    EXPECT_EQ(gx::getMisuseCount(), 0u);
}

// A dynamic buffer takes a new range of the ring at every lock: its arrays
// must follow that range (m_size bytes from its offset), however far into the
// ring it lies, through both the recorded-list and the streamed paths.
TEST_F(GFXAdapterWIIMeshTest, DynamicBuffersDrawFromTheirRangeOfTheRing)
{
    GFXAdapter_VertexBufferManager& manager = m_adapter->m_VertexBufferManager;
    const QAN_VertexBuffer* ring = manager.getDynamicRingVB();
    ASSERT_NE(ring, nullptr);
    // This buffer and the next come from the manager and are not in the fixture's vectors, so the
    // test has to remove them itself at the end.
    QAN_VertexBuffer* vb = manager.createVertexBuffer(3, 3, sizeof(VertexPC), 1, VB_T_MESH);
    ASSERT_NE(vb, nullptr);
    QAN_IndexBuffer& ib = indexBuffer({0, 1, 2});
    // Another dynamic user's range between two of ours.
    QAN_VertexBuffer* other = manager.createVertexBuffer(64, 3, sizeof(VertexPC), 1, VB_T_PARTICLE);
    const u32 colors[] = {0xC02020FFu, 0x20C020FFu, 0x2020C0FFu, 0xC0C020FFu};
    u32 lastOffset = 0;
    for (u32 round = 0; round < 4; ++round)
    {
        SCOPED_TRACE(testing::Message() << "lock " << round);
        if (round == 2)
        {
            void* skipped = nullptr;
            // The other buffer's lock takes a piece of the ring between rounds 1 and 2, so our
            // offsets do not simply grow by a constant step.
            manager.LockVertexBuffer(other, &skipped);
            ASSERT_NE(skipped, nullptr);
            manager.UnlockVertexBuffer(other);
        }
        void* data = nullptr;
        manager.LockVertexBuffer(vb, &data);
        ASSERT_NE(data, nullptr);
        // Each new range lies past the last and past the buffer's own size.
        if (round > 0)
        {
            // Holds because the few locks made here do not wrap the ring round to its start.
            EXPECT_GT(vb->m_offset, lastOffset);
        }
        lastOffset = vb->m_offset;
        // Each round has its own place and colour, so reading an older range is visible. Round 2
        // puts the corner at x = 260 and probes x = 275, which is 15 inside a triangle with legs
        // of 60.
        const std::vector<VertexPC> triangle = pcTriangles({{100.0f + 80.0f * f32(round), colors[round]}}, 60.0f);
        std::memcpy(data, triangle.data(), triangle.size() * sizeof(VertexPC));
        manager.UnlockVertexBuffer(vb);

        QAN_Mesh mesh;
        mesh.m_vtxBuffer = vb;
        QAN_MeshElement element;
        element.m_count = 3;
        // Odd rounds stream the range, even ones replay a recorded list.
        element.m_indexBuffer = round % 2 == 0 ? &ib : nullptr;
        m_adapter->setTev(GFXAdapter_WII::TEV_C);
        gx::clearEfb(0x000000FF, gx::DEPTH_MAX);
        m_adapter->drawMeshElement(mesh, vb, element);

        const gx::State& st = gx::getState();
        // A recorded list stores indices, not vertices. A replay in round 2 is therefore right
        // only if the array base is moved to the new range before the list is called.
        EXPECT_EQ(st.attributes[gx::Attribute_Position].base,
                  static_cast<const u8*>(ring->mp_VertexBuffer) + vb->m_offset);
        EXPECT_EQ(st.attributes[gx::Attribute_Position].size, vb->m_size);
        EXPECT_EQ(colorAt(u32(115.0f + 80.0f * f32(round)), 115), colors[round] & 0xFFFFFF00u);
    }
    // The fourth range starts after at least three earlier ones of the same size, so the offset
    // has gone well beyond the buffer's own length.
    EXPECT_GE(lastOffset, 3 * vb->m_size);
    EXPECT_EQ(gx::getMisuseCount(), 0u);
    manager.removeVertexBuffer(other);
    manager.removeVertexBuffer(vb);
    // The ring's memory stays with the ring.
    EXPECT_NE(ring->mp_VertexBuffer, nullptr);
}

// Covers two ways of moving vertices at draw time: a matrix of offset pairs chosen by blend index
// for the skinned format, and an adapter-wide vector that scales offsets stored in the vertices
// for the frieze format. All vertices use one texture coordinate, so every lit probe must show the
// same texel.
TEST_F(GFXAdapterWIIMeshTest, OverlaysMoveTheVerticesTheyName)
{
    GFX_MATERIAL material = rampMaterial(4);

    // Skinned format: three triangles with blend indices 0, 1 and 3 on a mesh
    // placed at (100, 50); pairs (dx, dy) of the overlay for indices 1 to 8.
    std::vector<VertexPCBT> skin;
    const u32 blends[3] = {0, 1, 3};
    for (u32 t = 0; t < 3; ++t)
        for (u32 corner = 0; corner < 3; ++corner)
        {
            VertexPCBT v;
            v.m_pos = Vec3d(f32(corner == 1 ? 30 : 0), f32(corner == 2 ? 30 : 0), 0.0f);
            v.m_color = 0xFFFFFFFFu;
            v.m_blendindices = blends[t];
            v.m_uv = Vec2d(0.0f, 0.0f);
            skin.push_back(v);
        }
    QAN_VertexBuffer& skinned = vertexBuffer(0x17, skin);
    QAN_Mesh mesh;
    mesh.m_vtxBuffer = &skinned;
    mesh.addElementAndMaterial(material);
    mesh.getMeshElement(0).m_count = 9;
    GFXAdapter::Matrix44 place = GFXAdapter::Matrix44::identity();
    place.setTranslation(Vec3d(100.0f, 50.0f, 0.0f));
    mesh.setMatrix(place);
    GFXAdapter::Matrix44 overlay;
    // Pairs 1 and 3 are (200, 0) and (300, 200), the rest are zero. Added to the mesh's place
    // (100, 50) they put the three triangles at (100, 50), (300, 50) and (400, 250). Each probe
    // lies 10 further along both axes.
    const f32 pairs[16] = {200, 0, 0, 0, 300, 200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (u32 line = 0; line < 4; ++line)
        overlay.m_lines[line] = SIMDSoftware::simd::loadXYZW(&pairs[line * 4]);
    mesh.m_pMatrixOverlay = &overlay;
    m_adapter->drawMesh(mesh);
    // The mesh keeps a bare pointer to the local matrix, so it is cleared once the draw is done.
    mesh.m_pMatrixOverlay = nullptr;
    const u32 texel = colorAt(110, 60);
    EXPECT_NE(texel, 0u) << "blend index 0: the mesh's own place";
    EXPECT_EQ(colorAt(310, 60), texel) << "blend index 1: the mesh's place moved by the first pair";
    EXPECT_EQ(colorAt(410, 260), texel) << "blend index 3: moved by the third pair";
    // With the identity as base, the first pair alone would put its triangle at (200, 0) and light
    // this point.
    EXPECT_EQ(colorAt(210, 10), 0u) << "the overlay's base is the mesh's placement, not the identity";
    EXPECT_EQ(colorAt(110, 260), 0u);

    // Frieze format: below the first vertex's threshold (3) positions stay;
    // from it on they move by the overlay's offset, here (30, 20).
    std::vector<VertexPNC3T> frieze(6);
    for (u32 i = 0; i < 6; ++i)
    {
        VertexPNC3T& v = frieze[i];
        // Vertices 0 to 2 form a triangle at (20, 300) and vertices 3 to 5 one at (200, 300), both
        // with legs of 40. The index buffer names them in order, so only the second triangle
        // reaches the threshold of 3.
        v.m_pos = Vec3d(f32(i < 3 ? 20 : 200) + (i % 3 == 1 ? 40.0f : 0.0f), 300.0f + (i % 3 == 2 ? 40.0f : 0.0f), 0);
        v.m_color = 0xFFFFFFFFu;
        v.m_uv = Vec2d(0.0f, 0.0f);
        v.m_uv2.z = 30.0f;
        v.m_uv2.w = 20.0f;
        v.m_uv3.x = v.m_uv3.y = v.m_uv3.z = 1.0f;
        v.m_uv4 = Vec2d(1.0f, 0.0f);
    }
    frieze[0].m_uv2.x = 3.0f;
    QAN_VertexBuffer& friezeVB = vertexBuffer(0x8187, frieze);
    QAN_IndexBuffer& ib = indexBuffer({0, 1, 2, 3, 4, 5});
    QAN_Mesh strip;
    strip.m_vtxBuffer = &friezeVB;
    strip.addElementAndMaterial(material);
    strip.getMeshElement(0).m_indexBuffer = &ib;
    strip.getMeshElement(0).m_count = 6;

    struct Case
    {
        GFX_Vector4 overlay;
        u32 movedX, movedY;
    } cases[] = {{{0, 0, 0, 0}, 0, 0}, {{1, 0, 1, 0}, 30, 20}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "offset " << c.movedX << ", " << c.movedY);
        gx::clearEfb(0x000000FF, gx::DEPTH_MAX);
        // The vector belongs to the adapter, not to the mesh. It is set before each draw and reset
        // after the loop.
        m_adapter->setVecOverlay(c.overlay);
        m_adapter->drawMesh(strip);
        EXPECT_EQ(colorAt(25, 305), texel) << "below the threshold";
        EXPECT_EQ(colorAt(205 + c.movedX, 305 + c.movedY), texel);
        if (c.movedX)
        {
            // (203, 303) is inside the triangle at its stored place but outside the moved one,
            // whose corner is at (230, 320). This shows that the vertices were moved and not drawn
            // twice.
            EXPECT_EQ(colorAt(203, 303), 0u);
        }
    }
    m_adapter->setVecOverlay({});
    for (ResourceID& id : strip.getMaterial(0).m_texSet.m_textureResID)
        id = ResourceID();
    for (ResourceID& id : mesh.getMaterial(0).m_texSet.m_textureResID)
        id = ResourceID();
    for (ResourceID& id : material.m_texSet.m_textureResID)
        id = ResourceID();
    EXPECT_EQ(gx::getMisuseCount(), 0u);
}

// Each row takes away one thing a draw needs and expects neither pixels nor a cached list; the
// first row takes nothing away and shows that the set-up itself can draw.
TEST_F(GFXAdapterWIIMeshTest, MeshesSkipWhatCannotBeDrawn)
{
    Texture* ramp = load("ramp.tga", WiiTextureTest::cooked(opaqueRamp(4, 4), {}));
    std::vector<VertexPCT> tri(3);
    tri[1].m_pos = Vec3d(60, 0, 0);
    tri[2].m_pos = Vec3d(0, 60, 0);
    for (VertexPCT& v : tri)
        v.m_color = 0xFFFFFFFFu;
    QAN_VertexBuffer& vb = vertexBuffer(7, tri);

    struct Case
    {
        const char* name;
        bool vertexData, texture, inPass;
        u32 count;
        bool drawn;
    } cases[] = {
        {"drawable", true, true, true, 3, true},
        {"no vertex data", false, true, true, 3, false},
        {"no diffuse texture on a textured format", true, false, true, 3, false},
        {"material outside the pass", true, true, false, 3, false},
        {"empty element", true, true, true, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gx::clearEfb(0x000000FF, gx::DEPTH_MAX);
        // Starts every row with an empty cache, so the list count checked below belongs to this
        // row's draw alone.
        m_adapter->releaseDisplayLists();
        GFX_MATERIAL material;
        material.m_blendMode = GFX_BLEND_COPY;
        if (c.texture)
            material.m_texSet.m_textureResID[TEXSET_ID_DIFFUSE] = ResourceID(ramp);
        QAN_Mesh mesh;
        mesh.m_vtxBuffer = &vb;
        mesh.addElementAndMaterial(material);
        mesh.getMeshElement(0).m_count = c.count;
        // The pointer is hidden only for the length of the draw. It must be put back, since later
        // rows draw from this memory and the fixture releases the buffer through it.
        void* kept = vb.mp_VertexBuffer;
        if (!c.vertexData)
            vb.mp_VertexBuffer = nullptr;
        // The material belongs to the regular pass, so the refraction pass makes the adapter skip
        // the draw.
        m_adapter->m_curPassType = c.inPass ? GFX_ZLIST_PASS_REGULAR : GFX_ZLIST_PASS_REFRACTION;
        m_adapter->drawMesh(mesh);
        vb.mp_VertexBuffer = kept;
        EXPECT_EQ(colorAt(10, 10) != 0, c.drawn);
        EXPECT_EQ(lists(GFXAdapter_WII::DisplayListMap_PCT), c.drawn ? 1u : 0u);
        for (ResourceID& id : mesh.getMaterial(0).m_texSet.m_textureResID)
            id = ResourceID();
        for (ResourceID& id : material.m_texSet.m_textureResID)
            id = ResourceID();
    }
    EXPECT_EQ(gx::getMisuseCount(), 0u);
}

// Records immediate vertices into memory and decodes the stream byte by byte, then draws to the
// frame buffer to check which primitive types fill their inside and that an unknown format leaves
// the frame untouched.
TEST_F(GFXAdapterWIIMeshTest, ImmediateVerticesAndPrimitiveTypes)
{
    // What one vertex of each format puts into the stream: x and y, the
    // colour, u and v (after its matrix-index byte for the skinned format).
    VertexPCT pct[3];
    VertexPCBT pcbt[3];
    for (u32 i = 0; i < 3; ++i)
    {
        // The z of 99 is a marker: only x and y belong in the stream, which gives 8 + 4 + 8 = 20
        // bytes per vertex. A z that slipped in would change both the size and the offsets read
        // below.
        pct[i].m_pos = Vec3d(f32(i), 10.0f + f32(i), 99.0f);
        pct[i].m_color = 0x11223300u + i;
        pct[i].m_uv = Vec2d(0.25f * f32(i), 0.5f);
        pcbt[i].m_pos = pct[i].m_pos;
        pcbt[i].m_color = pct[i].m_color;
        pcbt[i].m_blendindices = i + 1;
        pcbt[i].m_uv = pct[i].m_uv;
    }
    struct Case
    {
        u32 format;
        const void* vertices;
        u32 bytesPerVertex;
    } cases[] = {{7, pct, 20}, {0x17, pcbt, 21}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format 0x" << std::hex << c.format);
        // The format is set before recording starts, because the expected length has room for the
        // 3-byte header and the vertices only: 63 bytes for format 7 and 66 for 0x17.
        m_adapter->setVertexFormat(c.format);
        alignas(32) u8 list[256] = {};
        gx::beginDisplayList(list, sizeof(list));
        m_adapter->DrawPrimitive(GFX_TRIANGLES, c.vertices, 3);
        ASSERT_EQ(gx::endDisplayList(), 3u + 3u * c.bytesPerVertex);
        const u8* at = list + 3;
        for (u32 i = 0; i < 3; ++i)
        {
            if (c.format == 0x17)
            {
                // A position matrix takes three rows of matrix memory and is addressed by its
                // first row, so blend indices 1, 2 and 3 are sent as 3, 6 and 9.
                EXPECT_EQ(*at++, u8(3 * (i + 1)));
            }
            f32 xy[2], uv[2];
            u32 color = 0;
            // Copied out instead of read through a cast, because the fields begin after a 3-byte
            // header and are not aligned for f32 or u32.
            std::memcpy(xy, at, 8);
            std::memcpy(&color, at + 8, 4);
            std::memcpy(uv, at + 12, 8);
            at += 20;
            EXPECT_EQ(xy[0], pct[i].m_pos.m_x);
            EXPECT_EQ(xy[1], pct[i].m_pos.m_y);
            EXPECT_EQ(color, pct[i].m_color);
            EXPECT_EQ(uv[0], pct[i].m_uv.m_x);
            EXPECT_EQ(uv[1], pct[i].m_uv.m_y);
        }
    }

    // Types without a primitive of their own draw triangles: three vertices
    // fill the inside, not just the outline.
    VertexPC corners[3] = {{100, 100, 0, 0x30A050FF}, {220, 100, 0, 0x30A050FF}, {100, 220, 0, 0x30A050FF}};
    m_adapter->setVertexFormat(3);
    for (PRIMITIVETYPE type : {GFX_TRIANGLES, GFX_LINE_LOOP, GFX_QUAD_STRIP, GFX_POLYGON})
    {
        SCOPED_TRACE(int(type));
        gx::clearEfb(0x000000FF, gx::DEPTH_MAX);
        m_adapter->DrawPrimitive(type, corners, 3);
        // The point is 30 in from both legs of a triangle with legs of 120, well away from its
        // edges.
        EXPECT_EQ(colorAt(130, 130), 0x30A05000u);
    }
    // An unknown format draws nothing.
    gx::clearEfb(0x000000FF, gx::DEPTH_MAX);
    m_adapter->setVertexFormat(0x99);
    m_adapter->DrawPrimitive(GFX_TRIANGLES, corners, 3);
    EXPECT_EQ(colorAt(130, 130), 0u);
    EXPECT_EQ(gx::getMisuseCount(), 0u);
}

TEST_F(GFXAdapterWIIMeshTest, AutodanceStripBindsOnlyTheTexturesItIsGiven)
{
    Texture* ramp = load("ramp.tga", WiiTextureTest::cooked(opaqueRamp(8, 8), {}));
    VertexPT strip[4];
    const f32 corners[4][2] = {{100, 100}, {300, 100}, {100, 300}, {300, 300}};
    for (u32 i = 0; i < 4; ++i)
    {
        // All four corners share one texture coordinate, so the whole strip shows a single sampled
        // colour and one probe can stand for the others.
        strip[i].m_pos = Vec3d(corners[i][0], corners[i][1], 0.0f);
        strip[i].m_uv = Vec2d(0.5f, 0.5f);
    }
    // Nothing given: the stage keeps the texture bound before and the strip
    // is drawn with it.
    m_adapter->SetTexture(0, ramp, 1);
    m_adapter->drawAutodance(nullptr, nullptr, 0, strip, 4, 0, 0, 0);
    EXPECT_EQ(m_adapter->getStageTexture(0), ramp);
    const u32 sampled = colorAt(200, 200);
    EXPECT_NE(sampled, 0u);
    EXPECT_EQ(colorAt(250, 150), sampled);

    // Given: bound for the strip, then unbound.
    gx::clearEfb(0x000000FF, gx::DEPTH_MAX);
    // Unbinds the texture left from the first draw; otherwise the second could pass without
    // binding the one it is given.
    m_adapter->SetTextureBind(0, nullptr, 1);
    const Texture* textures[1] = {ramp};
    int flags[1] = {1};
    m_adapter->drawAutodance(textures, flags, 1, strip, 4, 0, 0, 0);
    EXPECT_EQ(colorAt(200, 200), sampled);
    EXPECT_EQ(m_adapter->getStageTexture(0), nullptr);
    EXPECT_EQ(gx::getMisuseCount(), 0u);
}

TEST_F(GFXAdapterWIIMeshTest, TwoCoordinateSetsSampleTheSecondSetWithoutAnAlphaImage)
{
    // A quad whose first set is pinned to one texel and whose second spans
    // the texture must draw what a one-set quad spanning it draws, through a
    // display list and through the direct stream alike; the UV animation of
    // layer 0 (which belongs to the first set) leaves the second alone.
    GFX_MATERIAL material = rampMaterial(16);
    material.m_uvAnim[0].m_uvFlagAnim = GFX_UVANIM::UVANIM_F_FIXED_ANGLE;
    // A scale this uneven would visibly distort the picture if it were applied to the second
    // coordinate set.
    material.m_uvAnim[0].m_scale = Vec2d(3.0f, 5.0f);
    QAN_IndexBuffer& quadIndices = indexBuffer({0, 1, 2, 2, 1, 3});
    // Bit 0 of the index picks right, bit 1 picks top. Vertex 0 is (20, 20) with uv (0, 1) and
    // vertex 3 is (180, 180) with uv (1, 0), so v runs downwards while y runs up.
    auto corner = [](u32 i) { return Vec3d(i % 2 ? 180.0f : 20.0f, i / 2 ? 180.0f : 20.0f, 0.0f); };
    auto uv = [](u32 i) { return Vec2d(i % 2 ? 1.0f : 0.0f, i / 2 ? 0.0f : 1.0f); };
    std::vector<VertexPCT> one(4);
    std::vector<VertexPC2T> two(4);
    for (u32 i = 0; i < 4; ++i)
    {
        one[i].m_pos = corner(i);
        one[i].m_color = 0xFFFFFFFFu;
        one[i].m_uv = uv(i);
        two[i].setData(corner(i), Vec2d(0.0f, 0.0f), uv(i), 0xFFFFFFFFu);
    }
    GFX_MATERIAL plain = rampMaterial(16);
    // Draws a quad on a cleared frame and returns 36 samples, from the points 30, 55, 80, 105, 130
    // and 155 on each axis. All of them are inside the quad's 20 to 180.
    auto drawAndRead = [&](QAN_VertexBuffer& vb, GFX_MATERIAL& mat) {
        gx::clearEfb(0x000000FF, gx::DEPTH_MAX);
        QAN_Mesh mesh;
        mesh.m_vtxBuffer = &vb;
        mesh.addElementAndMaterial(mat);
        mesh.getMeshElement(0).m_indexBuffer = &quadIndices;
        mesh.getMeshElement(0).m_count = 6;
        m_adapter->drawMesh(mesh);
        for (ResourceID& id : mesh.getMaterial(0).m_texSet.m_textureResID)
            id = ResourceID();
        std::vector<u32> pixels;
        for (u32 y = 30; y < 180; y += 25)
            for (u32 x = 30; x < 180; x += 25)
                pixels.push_back(colorAt(x, y));
        return pixels;
    };
    // The reference comes from the one-set quad with a material that has no animation, so no
    // colours have to be written down by hand.
    const std::vector<u32> want = drawAndRead(vertexBuffer(7, one), plain);
    QAN_VertexBuffer& twoVB = vertexBuffer(0x8007, two);
    const std::vector<u32> listed = drawAndRead(twoVB, material);
    EXPECT_EQ(listed, want);
    EXPECT_GT(lists(Family(GFXAdapter_WII::DisplayListMap_PCT)), 0u);
    // The same draw again replays the recorded list.
    EXPECT_EQ(drawAndRead(twoVB, material), want);
    // Distinct texels were sampled: the second set really spans the ramp.
    EXPECT_NE(want.front(), want.back());

    // Immediate vertices of the format carry both sets too.
    gx::clearEfb(0x000000FF, gx::DEPTH_MAX);
    // DrawPrimitive takes no material, so the texture and the vertex format have to be set by hand
    // first.
    m_adapter->SetTexture(0, plain.getTexture(TEXSET_ID_DIFFUSE), 1);
    m_adapter->setVertexFormat(0x8007);
    const VertexPC2T tri[3] = {two[0], two[1], two[2]};
    m_adapter->DrawPrimitive(GFX_TRIANGLES, tri, 3);
    EXPECT_NE(colorAt(40, 40), 0u);
    for (GFX_MATERIAL* m : {&material, &plain})
        for (ResourceID& id : m->m_texSet.m_textureResID)
            id = ResourceID();
    EXPECT_EQ(gx::getMisuseCount(), 0u);
}

// Draws one quad in each of four vertex formats into a single depth-tested frame and compares it
// with the stored picture. Any change to the positions, tints, depths or offsets below changes the
// frame and needs a matching picture.
TEST_F(GFXAdapterWIIMeshTest, GoldenIndexedMeshesFrame)
{
    GFX_MATERIAL material = rampMaterial(32);
    // Depth tested: each mesh lies at its own depth (greater is farther) and
    // the second, drawn later but farther, stays behind the first.
    m_adapter->depthTest(1);
    m_adapter->depthMask(1);
    m_adapter->depthFunc(4);
    gx::clearEfb(0x202020FF, gx::DEPTH_MAX);

    QAN_IndexBuffer& quadIndices = indexBuffer({0, 1, 2, 2, 1, 3});
    auto corner = [](u32 i, f32 x, f32 y, f32 size) {
        return Vec3d(x + (i % 2 ? size : 0.0f), y + (i / 2 ? size : 0.0f), 0.0f);
    };
    auto uv = [](u32 i) { return Vec2d(i % 2 ? 1.0f : 0.0f, i / 2 ? 0.0f : 1.0f); };
    // Every quad is built flat at z = 0 and gets its depth from the mesh matrix, so the depth test
    // also depends on that matrix reaching the vertices.
    auto draw = [&](QAN_VertexBuffer& vb, f32 depth, GFX_MATERIAL& mat, GFXAdapter::Matrix44* overlay) {
        QAN_Mesh mesh;
        mesh.m_vtxBuffer = &vb;
        mesh.addElementAndMaterial(mat);
        mesh.getMeshElement(0).m_indexBuffer = &quadIndices;
        mesh.getMeshElement(0).m_count = 6;
        GFXAdapter::Matrix44 place = GFXAdapter::Matrix44::identity();
        place.setTranslation(Vec3d(0.0f, 0.0f, depth));
        mesh.setMatrix(place);
        mesh.m_pMatrixOverlay = overlay;
        m_adapter->drawMesh(mesh);
        for (ResourceID& id : mesh.getMaterial(0).m_texSet.m_textureResID)
            id = ResourceID();
    };

    std::vector<VertexPT> pt(4);
    for (u32 i = 0; i < 4; ++i)
        pt[i] = {corner(i, 40, 60, 200), uv(i)};
    QAN_VertexBuffer& ptVB = vertexBuffer(5, pt);
    draw(ptVB, 0.2f, material, nullptr);

    std::vector<VertexPCT> pct(4);
    const u32 tints[4] = {0xFF4040FF, 0x40FF40FF, 0x4040FFFF, 0xFFFFFFFF};
    for (u32 i = 0; i < 4; ++i)
    {
        pct[i].m_pos = corner(i, 160, 140, 200);
        pct[i].m_color = tints[i];
        pct[i].m_uv = uv(i);
    }
    QAN_VertexBuffer& pctVB = vertexBuffer(7, pct);
    // Covers x 160 to 360 and y 140 to 340 at depth 0.6. Where it overlaps the first quad, x 160
    // to 240 and y 140 to 260, the nearer 0.2 must stay visible.
    draw(pctVB, 0.6f, material, nullptr);

    std::vector<VertexPCBT> pcbt(4);
    for (u32 i = 0; i < 4; ++i)
    {
        pcbt[i].m_pos = corner(i, 300, 40, 120);
        pcbt[i].m_color = 0xFFE0A0FF;
        // Only the fourth corner follows the overlay's first pair (60, 40): it goes from (420,
        // 160) to (480, 200) and stretches the quad out of its square shape.
        pcbt[i].m_blendindices = i == 3 ? 1 : 0;
        pcbt[i].m_uv = uv(i);
    }
    QAN_VertexBuffer& pcbtVB = vertexBuffer(0x17, pcbt);
    GFXAdapter::Matrix44 overlay;
    const f32 pairs[16] = {60, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (u32 line = 0; line < 4; ++line)
        overlay.m_lines[line] = SIMDSoftware::simd::loadXYZW(&pairs[line * 4]);
    draw(pcbtVB, 0.4f, material, &overlay);

    std::vector<VertexPNC3T> pnc(4);
    for (u32 i = 0; i < 4; ++i)
    {
        pnc[i].m_pos = corner(i, 420, 200, 180);
        pnc[i].m_color = 0xA0C0FFFF;
        pnc[i].m_uv = uv(i);
        // The threshold in x is 0, so no vertex is exempt. The third corner rises by 40 to y = 420
        // and the fourth goes 50 to the left, to x = 550; the other two have no offset.
        pnc[i].m_uv2 = {0.0f, 0.0f, i == 3 ? -50.0f : 0.0f, i == 2 ? 40.0f : 0.0f};
        pnc[i].m_uv3 = {1.0f, 1.0f, 1.0f, 0.0f};
        pnc[i].m_uv4 = Vec2d(1.0f, 0.0f);
    }
    QAN_VertexBuffer& pncVB = vertexBuffer(0x8187, pnc);
    m_adapter->setVecOverlay({1.0f, 0.0f, 1.0f, 0.0f});
    draw(pncVB, 0.3f, material, nullptr);
    m_adapter->setVecOverlay({});
    for (ResourceID& id : material.m_texSet.m_textureResID)
        id = ResourceID();
    EXPECT_EQ(gx::getMisuseCount(), 0u);

    WiiTextureTest::expectEfbMatchesGolden(QK_WII_GOLDEN_DIR, m_data.path(), "meshes.png");
}

} // namespace
