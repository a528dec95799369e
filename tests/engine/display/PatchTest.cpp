/*
 * Checks the engine's packed vertex records and its patch drawing against numbers worked out by
 * hand or by an independent reference. Vertex records go through a binary archive and back, and
 * one quad is drawn so that its pixel can be read. The patch grids are then checked index by
 * index. The drawing tests share a fixture: begin() builds a mesh over a grid's index buffer and
 * locks it, draw calls append vertices, and the test reads the raw bytes before end() unlocks
 * them. Expected streams come from a slower double-precision tessellator written here, so a change
 * to the engine's rounding or vertex order shows up as a mismatch.
 */
#include "engine/display/Patch32Data.h"
#include "engine/display/Primitives/QAN_Mesh.h"
#include "engine/display/VertexFormats.h"

#include "MeshGFXAdapter.h"
#include "core/ColorInteger.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/file/URI.h"
#include "core/math/SIMD/SIMD_Float4_Software.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/display/Texture.h"
#include "platform/gx/gx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace QAN;
using DisplayTest::MeshGFXAdapter;

namespace PatchTestSupport
{

// Serialises through a memory archive and copies the bytes out before the archive goes out of
// scope. The size-word property is set before Init, and readSized sets the same one: without it on
// both sides the two would disagree on where the fields begin.
template <typename T>
std::vector<u8> writeSized(T& object)
{
    ArchiveMemory archive;
    CSerializerObjectBinary writer;
    writer.m_properties |= CSerializerObject::Property_ObjectSizeWord;
    writer.Init(&archive, 0);
    object.Serialize(&writer, 0);
    return std::vector<u8>(archive.getData(), archive.getData() + archive.getSize());
}

// Reads fields in the order writeSized wrote them, through the same Serialize method. The result
// is the reader's error state, so a failed read may leave the object partly filled.
template <typename T>
bool readSized(T& object, const std::vector<u8>& bytes)
{
    ArchiveMemory archive(bytes.data(), u32(bytes.size()));
    CSerializerObjectBinary reader;
    reader.m_properties |= CSerializerObject::Property_ObjectSizeWord;
    reader.Init(&archive, 0);
    object.Serialize(&reader, 0);
    return !reader.hasError();
}

// Assembles the word most significant byte first, whatever the host's byte order: bytes 00 00 00
// 18 give 24. The caller must make sure that four bytes exist at the offset.
u32 wordAt(const std::vector<u8>& b, size_t at)
{
    return u32(b[at]) << 24 | u32(b[at + 1]) << 16 | u32(b[at + 2]) << 8 | u32(b[at + 3]);
}

// Rebuilds the word first and then copies its bits, so the result doesn't depend on host byte
// order, and memcpy avoids an aliasing violation.
f32 floatAt(const std::vector<u8>& b, size_t at)
{
    const u32 w = wordAt(b, at);
    f32 f;
    std::memcpy(&f, &w, 4);
    return f;
}

} // namespace PatchTestSupport

using namespace PatchTestSupport;

// Fixes the archive layout by offset as well as by round trip. A round trip alone would still pass
// if writer and reader both changed in the same way.
TEST(VertexFormats, SerialisedWithTheirSizeWordsAndReadBackFieldForField)
{
    VertexPCT pct;
    pct.m_pos = Vec3d(1.5f, -2.0f, 3.25f);
    pct.m_color = 0x11223344;
    pct.m_uv = Vec2d(0.25f, 0.75f);
    std::vector<u8> bytes = writeSized(pct);
    // The stream's version word, then the size word, then the fields.
    ASSERT_EQ(bytes.size(), 4u + 4u + 24u);
    // The size is position 12, colour 4 and UV 8 bytes. With 8 bytes of version and size words in
    // front, the position starts at 8, the colour at 20 and the UV at 24.
    EXPECT_EQ(wordAt(bytes, 4), 24u);
    EXPECT_EQ(floatAt(bytes, 8), 1.5f);
    EXPECT_EQ(wordAt(bytes, 20), 0x44112233u) << "a colour word's archive form: alpha, red, green, blue";
    EXPECT_EQ(floatAt(bytes, 28), 0.75f);
    VertexPCT pctBack;
    ASSERT_TRUE(readSized(pctBack, bytes));
    // Bitwise equality is stricter than comparing fields: it also tells the colour's rotated
    // archive form was turned back into the in-memory word.
    EXPECT_EQ(std::memcmp(&pctBack, &pct, sizeof(pct)), 0);

    VertexPCBT pcbt;
    pcbt.m_pos = Vec3d(4.0f, 5.0f, 6.0f);
    pcbt.m_color = 0xAABBCCDD;
    pcbt.m_blendindices = 0x01020304;
    pcbt.m_uv = Vec2d(-1.0f, 2.0f);
    bytes = writeSized(pcbt);
    EXPECT_EQ(wordAt(bytes, 4), 28u);
    // The blend indices follow the colour, at 8 + 12 + 4 = 24. Unlike the colour they are written
    // unrotated.
    EXPECT_EQ(wordAt(bytes, 24), 0x01020304u);
    VertexPCBT pcbtBack;
    ASSERT_TRUE(readSized(pcbtBack, bytes));
    EXPECT_EQ(std::memcmp(&pcbtBack, &pcbt, sizeof(pcbt)), 0);

    VertexPNC3T wide;
    wide.m_pos = Vec3d(7.0f, 8.0f, 9.0f);
    wide.m_color = 0xFF000080;
    wide.m_uv = Vec2d(0.5f, 0.125f);
    wide.m_uv2 = GFX_Vector4{1.0f, 2.0f, 3.0f, 4.0f};
    wide.m_uv3 = GFX_Vector4{-1.0f, -2.0f, -3.0f, -4.0f};
    wide.m_uv4 = Vec2d(10.0f, 20.0f);
    bytes = writeSized(wide);
    // The outer size is 12 + 4 + 8 + 16 + 16 + 8 = 64 and leaves out the nested size words,
    // although those take up 8 more bytes in the stream.
    EXPECT_EQ(wordAt(bytes, 4), 64u);
    // m_uv2 is a nested object with its own size word, after 12 + 4 + 8 bytes.
    EXPECT_EQ(wordAt(bytes, 8 + 24), 16u);
    EXPECT_EQ(floatAt(bytes, 8 + 28), 1.0f);
    EXPECT_EQ(floatAt(bytes, 8 + 40), 4.0f);
    EXPECT_EQ(wordAt(bytes, 8 + 44), 16u);
    EXPECT_EQ(bytes.size(), 4u + 4u + 24u + 2 * (4u + 16u) + 8u);
    VertexPNC3T wideBack;
    ASSERT_TRUE(readSized(wideBack, bytes));
    EXPECT_EQ(std::memcmp(&wideBack, &wide, sizeof(wide)), 0);

    // A size word larger than the record is a stream out of step.
    bytes = writeSized(pct);
    // Byte 7 is the low byte of the size word at 4 to 7, so the stated size goes from 24 to 200
    // while the data stays the same.
    bytes[7] = 200;
    LogSilencer quiet;
    EXPECT_FALSE(readSized(pctBack, bytes));
    EXPECT_GE(quiet.count(), 1u);
}

// Each component is multiplied by 255.5 and truncated. 0.5 gives 127.75 and so 127, 0.002 gives
// 0.511 and so 0, and 0.004 gives 1.022 and so 1.
TEST(VertexFormats, SetDataPacksRedFirstTruncatingTimes255Point5)
{
    const struct
    {
        f32 component;
        u32 expected;
    } cases[] = {{1.0f, 255}, {0.999f, 255}, {0.5f, 127}, {0.0f, 0}, {0.002f, 0}, {0.004f, 1}};
    for (const auto& c : cases)
    {
        VertexPCT v;
        v.setData(Vec3d(1.0f, 2.0f, 3.0f), Vec2d(0.5f, 0.25f),
                  SIMDSoftware::simd::loadXYZW(c.component, 0.0f, 0.0f, 0.0f));
        // Red is the top byte. The mask on the next check proves the three zero components left
        // nothing in the lower bytes.
        EXPECT_EQ(v.m_color >> 24, c.expected) << c.component;
        EXPECT_EQ(v.m_color & 0x00FFFFFFu, 0u);
    }
    VertexPCT v;
    v.setData(Vec3d(1.0f, 2.0f, 3.0f), Vec2d(0.5f, 0.25f), SIMDSoftware::simd::loadXYZW(0.8f, 0.2f, 0.0f, 1.0f));
    // 0.8 gives 204.4, so 0xCC; 0.2 gives 51.1, so 0x33; zero stays zero, and 1.0 gives 255.5, so
    // 0xFF.
    EXPECT_EQ(v.m_color, 0xCC3300FFu);
    EXPECT_EQ(v.m_pos.m_z, 3.0f);
    EXPECT_EQ(v.m_uv.m_y, 0.25f);
}

// The packed colour is a value: the graphics stand-in reads the vertex
// buffer's colour word as a u32, so red comes out red on this host too.
TEST(VertexFormats, GraphicsStandInReadsThePackedColourAsAValue)
{
    VertexPCT quad[4];
    const f32 corners[4][2] = {{100, 100}, {140, 100}, {140, 140}, {100, 140}};
    for (u32 i = 0; i < 4; ++i)
        quad[i].setData(Vec3d(corners[i][0], corners[i][1], 0.5f), Vec2d(0.0f, 0.0f),
                        SIMDSoftware::simd::loadXYZW(0.8f, 0.2f, 0.0f, 1.0f));

    gx::init();
    // Maps pixel coordinates straight to clip space, with y flipped so that it grows downwards.
    // The corners from 100 to 140 therefore surround the pixel read at (120, 120).
    const f32 proj[4][4] = {
        {2.0f / gx::EFB_WIDTH, 0.0f, 0.0f, -1.0f},
        {0.0f, -2.0f / gx::EFB_HEIGHT, 0.0f, 1.0f},
        {0.0f, 0.0f, 1.0f, -1.0f},
        {0.0f, 0.0f, 0.0f, 1.0f},
    };
    gx::setProjection(proj, gx::Projection_Orthographic);
    gx::setViewport(0.0f, 0.0f, f32(gx::EFB_WIDTH), f32(gx::EFB_HEIGHT), 0.0f, 1.0f);
    // Depth testing, blending and lighting are kept out of the way, so the pixel can only show the
    // vertex colour.
    gx::setZMode(false, gx::Compare_Always, false);
    gx::setBlendMode(gx::Blend_None, gx::Factor_One, gx::Factor_Zero, gx::Logic_Copy);
    gx::setChannelCount(1);
    gx::setChannelControl(false, gx::Source_Register, gx::Source_Vertex);
    gx::setTexGenCount(0);
    gx::setTevStageCount(1);
    gx::setTevOrder(0, gx::TEX_COORD_NONE, gx::TEX_MAP_NONE, gx::Channel_Color0);
    // With the other three inputs zero, the stage puts out the rasterised colour unchanged.
    gx::setTevColorIn(0, gx::CC_Zero, gx::CC_Zero, gx::CC_Zero, gx::CC_RasC);
    gx::setTevAlphaIn(0, gx::CA_Zero, gx::CA_Zero, gx::CA_Zero, gx::CA_RasA);
    gx::clearVertexDescriptors();
    gx::setVertexDescriptor(gx::Attribute_Position, gx::Input_Index8);
    gx::setVertexDescriptor(gx::Attribute_Color0, gx::Input_Index8);
    gx::setVertexFormat(gx::Attribute_Position, 3, gx::Component_F32, 0);
    gx::setArray(gx::Attribute_Position, &quad[0].m_pos, sizeof(VertexPCT), sizeof(quad));
    // The colour array starts 12 bytes into the first vertex, so its size is 12 less than the
    // whole quad's. The stride stays that of a full vertex.
    gx::setArray(gx::Attribute_Color0, &quad[0].m_color, sizeof(VertexPCT), sizeof(quad) - 12);
    // Taken after the setup, so the comparison at the end covers the draw itself.
    const u32 misuse = gx::getMisuseCount();
    gx::begin(gx::Primitive_Quads, 4);
    for (u8 i = 0; i < 4; ++i)
    {
        // Two indices per vertex, position first and then colour, because both attributes were
        // described as 8-bit indexed.
        gx::vertexIndex8(i);
        gx::vertexIndex8(i);
    }
    EXPECT_EQ(gx::peekColor(120, 120), 0xCC3300FFu);
    EXPECT_EQ(gx::getMisuseCount(), misuse);
}

// ---------------------------------------------------------------- patch grids

TEST(PatchGrid, BuffersLookupAndTheSixteenBitMend)
{
    MeshGFXAdapter gfx;
    gfx.createPatchGridInternalBuffers();
    EXPECT_EQ(gfx.m_ibCreated, GFXAdapter::PatchGridBufferCount);

    // Rows stand in the order of the adapter's buffer tables, as the loop matches row i with table
    // entry i. For (2, 2), 7281 patches of 9 vertices make 65529, and one more patch would pass
    // the 65536 that 16-bit indices can address.
    const struct
    {
        u32 columns, rows, instances;
    } grids[] = {{1, 1, 8192}, {2, 2, 7281}, {4, 4, 24}, {8, 2, 24}, {2, 8, 24}, {4, 64, 24},
                 {64, 4, 24},  {64, 1, 24},  {1, 64, 24}, {64, 2, 24}, {2, 64, 24}};
    for (u32 i = 0; i < GFXAdapter::PatchGridBufferCount; ++i)
    {
        const auto& g = grids[i];
        // Copies, because the lookup takes both by reference and overwrites them when it falls
        // back to another grid.
        u32 c = g.columns, r = g.rows;
        QAN_IndexBuffer* ib = gfx.getPatchGridIndexBuffer(c, r);
        ASSERT_EQ(ib, gfx.m_internalIdxBufferTab[i]) << i;
        EXPECT_EQ(c, g.columns);
        EXPECT_EQ(r, g.rows);
        EXPECT_EQ(ib->m_nIndices, g.instances * 6 * g.columns * g.rows) << g.columns << "x" << g.rows;
        // Every index of every grid stays within 16 bits and on its own
        // patch's vertices: the last index is the last vertex's.
        const u16* idx = static_cast<const u16*>(ib->mp_IndexBuffer);
        const u32 perPatch = (g.columns + 1) * (g.rows + 1);
        u32 highest = 0;
        for (u32 k = 0; k < ib->m_nIndices; ++k)
            highest = idx[k] > highest ? idx[k] : highest;
        EXPECT_EQ(highest, g.instances * perPatch - 1) << g.columns << "x" << g.rows;

        QAN_VertexBuffer* vb = gfx.getPatchGridVertexBuffer(c, r);
        ASSERT_EQ(vb, gfx.m_internalVtxBufferTab[i]);
        // The vertex buffer holds 24 patches for every grid, also for (1, 1) and (2, 2), whose
        // index buffers reach much further.
        EXPECT_EQ(vb->m_nVertex, 24 * perPatch);
        EXPECT_EQ(vb->m_structVertexSize, 20u);
        EXPECT_EQ(vb->m_vertexFormat, 5);
        EXPECT_EQ(vb->m_debugType, VB_T_INTERNAL);
    }

    // Quads of the (2, 2) grid: instance 1 starts at vertex 9.
    u32 c = 2, r = 2;
    const u16* idx = static_cast<const u16*>(gfx.getPatchGridIndexBuffer(c, r)->mp_IndexBuffer);
    const u16 firstCells[12] = {0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4};
    // Rows are 3 vertices apart, so the first cell has corners 0, 1, 4 and 3 and is split along
    // the diagonal from 0 to 4. The second cell is the same shifted by one.
    EXPECT_EQ(std::vector<u16>(idx, idx + 12), std::vector<u16>(firstCells, firstCells + 12));
    // Four cells of six indices fill entries 0 to 23, so entry 24 opens the next patch.
    EXPECT_EQ(idx[24], 9);
    // Vertices of (4, 4), instance 2, row 3, column 1.
    c = 4;
    r = 4;
    const VertexPT* grid = static_cast<const VertexPT*>(gfx.getPatchGridVertexBuffer(c, r)->mp_VertexBuffer);
    // A (4, 4) patch has 25 vertices in rows of 5. Column 1 of 4 gives x 0.25, row 3 of 4 gives y
    // 0.75, and z carries the instance number.
    const VertexPT& v = grid[2 * 25 + 3 * 5 + 1];
    EXPECT_EQ(v.m_pos.m_x, 0.25f);
    EXPECT_EQ(v.m_pos.m_y, 0.75f);
    EXPECT_EQ(v.m_pos.m_z, 2.0f);
    EXPECT_EQ(v.m_uv.m_y, 0.75f);

    // An unknown grid falls back to (1, 1) and says so.
    c = 3;
    r = 3;
    EXPECT_EQ(gfx.getPatchGridIndexBuffer(c, r), gfx.m_internalIdxBufferTab[0]);
    EXPECT_EQ(c, 1u);
    EXPECT_EQ(r, 1u);
    c = 5;
    r = 1;
    EXPECT_EQ(gfx.getPatchGridVertexBuffer(c, r), gfx.m_internalVtxBufferTab[0]);
    EXPECT_EQ(c, 1u);
    c = 64;
    r = 2;
    // Entry 9 is the (64, 2) row of the table above. A known size leaves both arguments untouched.
    EXPECT_EQ(gfx.getPatchGridIndexBuffer(c, r), gfx.m_internalIdxBufferTab[9]);
    EXPECT_EQ(c, 64u);
    EXPECT_EQ(r, 2u);

    gfx.removePatchGridInternalBuffers();
    EXPECT_EQ(gfx.m_ibReleased, GFXAdapter::PatchGridBufferCount);
    EXPECT_EQ(gfx.m_vbReleased, GFXAdapter::PatchGridBufferCount);
    for (u32 i = 0; i < GFXAdapter::PatchGridBufferCount; ++i)
        EXPECT_EQ(gfx.m_internalIdxBufferTab[i], nullptr);
    // Null buffers through the adapter: nothing happens, nothing is queued.
    gfx.removeVertexBuffer(nullptr);
    gfx.removeIndexBuffer(nullptr);
    gfx.removeVertexBufferDelay(nullptr, 2);
    gfx.removeIndexBufferDelay(nullptr, 2);
    // A second removal finds the table entries already null, so the release counts must not rise.
    gfx.removePatchGridInternalBuffers();
    EXPECT_EQ(gfx.m_ibReleased, GFXAdapter::PatchGridBufferCount);
    EXPECT_EQ(gfx.m_VertexBufferManager.getDelayedVertexCount(), 0u);
    EXPECT_EQ(gfx.m_VertexBufferManager.getDelayedIndexCount(), 0u);
}

// The first call fixes the size at 32768 indices whatever count is asked for, so the larger second
// request gets the same buffer and creates nothing.
TEST(PatchGrid, SpriteIndexBufferMadeOnceWithItsQuads)
{
    MeshGFXAdapter gfx;
    QAN_IndexBuffer* sprites = gfx.needSpriteIndexBuffer(60);
    ASSERT_NE(sprites, nullptr);
    EXPECT_EQ(gfx.needSpriteIndexBuffer(6000), sprites);
    EXPECT_EQ(gfx.m_ibCreated, 1u);
    EXPECT_EQ(sprites->m_nIndices, 32768u);
    EXPECT_EQ(gfx.m_spriteIndexBufferSize, 32768u);
    const u16* idx = static_cast<const u16*>(sprites->mp_IndexBuffer);
    const u16 second[6] = {4, 5, 6, 6, 7, 4};
    EXPECT_EQ(std::vector<u16>(idx + 6, idx + 12), std::vector<u16>(second, second + 6));
    // 32768 / 6 leaves room for 5461 whole quads, numbered 0 to 5460. The last starts at index
    // 32760 with vertex 21840, and two entries remain unwritten.
    EXPECT_EQ(idx[5460 * 6], 5460 * 4);
    EXPECT_EQ(idx[5461 * 6], 0) << "past the written quads the buffer keeps what the device gave";
}

TEST(Patch32Data, FormatsAndBinding)
{
    // Format 3 is stored as 0x4005 and gives the list without colour, while 7 is kept as it is and
    // gives the coloured one.
    Patch32Data plain(3, 10);
    EXPECT_EQ(plain.vertexFormat, 0x4005);
    EXPECT_EQ(plain.maxVertexListSize, 10u);
    ASSERT_NE(plain.vertexListPT, nullptr);
    plain.vertexListPT[9].m_uv = Vec2d(1.0f, 2.0f); // the whole list is there
    Patch32Data coloured(7, 4);
    EXPECT_EQ(coloured.vertexFormat, 7);
    ASSERT_NE(coloured.vertexListPCT, nullptr);
    coloured.vertexListPCT[3].m_color = 1;

    MeshGFXAdapter gfx;
    QAN_Mesh mesh;
    mesh.addElementAndMaterial();
    mesh.getMeshElement(0).m_count = 42;
    mesh.getMeshElement(0).m_startVertex = 6;
    // Non-zero values are planted in the batch and the mesh element first, so the checks below
    // show that init() really resets them.
    coloured.vertexCount = 3;
    coloured.paused = 1;
    coloured.init(&mesh, 7);
    EXPECT_EQ(coloured.mesh, &mesh);
    EXPECT_EQ(coloured.vertexCount, 0u);
    EXPECT_EQ(coloured.paused, 0);
    EXPECT_EQ(mesh.getMeshElement(0).m_count, 0u);
    EXPECT_EQ(mesh.getMeshElement(0).m_startVertex, 0u);
}

// ---------------------------------------------------------------- patch drawing

namespace PatchTestSupport
{

// One batch in a ring-backed mesh over a grid's index buffer.
class PatchFixture : public ::testing::Test
{
protected:
    void SetUp() override { gfx.createPatchGridInternalBuffers(); }
    void TearDown() override
    {
        // The vertex buffer goes first, while the adapter still holds its grids. A test that
        // failed between begin() and end() is cleaned up here too.
        mesh.removeVertexBuffer(0);
        gfx.removePatchGridInternalBuffers();
    }

    // Starts a batch of patches of (columns, rows) cells with room for
    // `vertices` vertices.
    void begin(u32 columns, u32 rows, int format, u32 vertices)
    {
        // Drops what an earlier begin() left, so one test can run many batches and always finds
        // its element at index 0.
        mesh.removeVertexBuffer(0);
        mesh.clearMeshElementList();
        mesh.createVertexBuffer(vertices, format, format == 7 ? 24 : 20, vbLockType_dynDiscard, VB_T_ANIMFRIZE);
        mesh.addElementAndMaterial();
        // The lookup may change these two, but they are local copies. A size without a grid of its
        // own, such as 4 x 3, gets the (1, 1) buffer; the tests check vertices and counts, not
        // which indices would be drawn.
        mesh.getMeshElement(0).m_indexBuffer = gfx.getPatchGridIndexBuffer(columns, rows);
        batch.init(&mesh, format);
        data = static_cast<const u8*>(batch.LockVBuff());
        // A failed assertion here only returns from begin(); the calling test carries on.
        ASSERT_NE(data, nullptr);
    }
    // Read the vertices through data before calling this, as the pointer belongs to the locked
    // range.
    void end() { batch.UnlockVBuff(); }

    // Declared first, so it is constructed before the mesh and the batch and destroyed after them.
    MeshGFXAdapter gfx;
    QAN_Mesh mesh;
    Patch32Data batch{7, 0};
    const u8* data = nullptr;
};

struct Vert
{
    f32 x, y, z;
    u32 color;
    f32 u, v;
};

// The vertices of a locked range written with or without colour.
std::vector<Vert> readVertices(const u8* data, u32 count, bool coloured)
{
    std::vector<Vert> out(count);
    for (u32 i = 0; i < count; ++i)
    {
        // The strides are 12 + 4 + 8 = 24 with colour and 12 + 8 = 20 without.
        const u8* p = data + i * (coloured ? 24 : 20);
        // Fills x, y and z in one copy, as the UV copy below fills u and v, so those members must
        // stay adjacent and in this order.
        std::memcpy(&out[i].x, p, 12);
        out[i].color = 0;
        if (coloured)
            std::memcpy(&out[i].color, p + 12, 4);
        std::memcpy(&out[i].u, p + (coloured ? 16 : 12), 8);
    }
    return out;
}

// A cubic Bezier in Bernstein form, in double.
void bezier(const Vec2d* p, double t, double& x, double& y)
{
    // At t = 0.5 the weights are 1/8, 3/8, 3/8 and 1/8.
    const double a = (1 - t) * (1 - t) * (1 - t), b = 3 * t * (1 - t) * (1 - t), c = 3 * t * t * (1 - t), d = t * t * t;
    x = a * p[0].m_x + b * p[1].m_x + c * p[2].m_x + d * p[3].m_x;
    y = a * p[0].m_y + b * p[1].m_y + c * p[2].m_y + d * p[3].m_y;
}

// Per channel: (x * (255 - w) + y * w) / 256, rounded down.
u32 blendChannels(u32 a, u32 b, u32 w)
{
    u32 out = 0;
    for (u32 shift = 0; shift < 32; shift += 8)
    {
        const u32 x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
        // The weights add up to 255 but the divisor is 256, so even two equal colours lose a
        // little: 0xFF becomes 65025 / 256, or 0xFE. The weight must not exceed 255, or the
        // unsigned subtraction wraps.
        out |= ((x * (255 - w) + y * w) >> 8) << shift;
    }
    return out;
}

// Halves each byte before adding, so both odd bits are lost: 0xFF with 0xFF gives 127 + 127 =
// 0xFE, and 1 with 1 gives 0. Even bytes survive, unlike in blendChannels.
u32 halvedAverage(u32 a, u32 b)
{
    u32 out = 0;
    for (u32 shift = 0; shift < 32; shift += 8)
        out |= (((a >> shift) & 0xFF) / 2 + ((b >> shift) & 0xFF) / 2) << shift;
    return out;
}

// The stream a patch must give, from the tessellation's rules.
std::vector<Vert> referencePatch(const Vec2d* cp, u32 hdiv, u32 vdiv, const u32 corners[4], bool blend, f32 ratio,
                                 f32 z)
{
    struct Sample
    {
        double x, y, u, v;
        u32 color;
    };
    // Samples one curved edge at hdiv + 1 points. Its ends take the corner colours untouched; for
    // hdiv 2 the single inner sample is the halved average, otherwise the weight is 256 * j /
    // hdiv, such as 64 for j = 1 of 4.
    auto edge = [&](const Vec2d* pos, const Vec2d* uv, u32 c0, u32 c1) {
        std::vector<Sample> s(hdiv + 1);
        for (u32 j = 0; j <= hdiv; ++j)
        {
            const double t = double(j) / hdiv;
            bezier(pos, t, s[j].x, s[j].y);
            bezier(uv, t, s[j].u, s[j].v);
            s[j].v *= ratio;
            if (!blend)
                s[j].color = c0;
            else if (j == 0)
                s[j].color = c0;
            else if (j == hdiv)
                s[j].color = c1;
            else if (hdiv == 2)
                s[j].color = halvedAverage(c0, c1);
            else
                s[j].color = blendChannels(c0, c1, u32(256 * j / hdiv));
        }
        return s;
    };
    // Points 0 to 3 and 4 to 7 are the two position curves, 8 to 11 and 12 to 15 their UV curves.
    // Corners 0 and 1 end the first edge, 2 and 3 the second.
    const std::vector<Sample> first = edge(cp, cp + 8, corners[0], corners[1]);
    const std::vector<Sample> second = edge(cp + 4, cp + 12, corners[2], corners[3]);
    std::vector<Vert> out;
    for (u32 r = 0; r <= vdiv; ++r)
    {
        // Only the edges are curved; the rows between them are straight interpolations.
        const double s = double(r) / vdiv;
        for (u32 j = 0; j <= hdiv; ++j)
        {
            const Sample& a = first[j];
            const Sample& b = second[j];
            Vert v;
            v.x = f32(a.x * (1 - s) + b.x * s);
            v.y = f32(a.y * (1 - s) + b.y * s);
            v.z = z;
            v.u = f32(a.u * (1 - s) + b.u * s);
            v.v = f32(a.v * (1 - s) + b.v * s);
            // The first and last rows copy the edge colours exactly. Inner rows use a weight out
            // of 255, not 256 as along the edge: row 1 of 3 gives 85.
            v.color = r == 0 ? a.color : r == vdiv ? b.color : (blend ? blendChannels(a.color, b.color, 255 * r / vdiv) : a.color);
            out.push_back(v);
        }
    }
    return out;
}

// Two curved edges and their UV curves.
const Vec2d kPoints[16] = {
    Vec2d(10, 20),  Vec2d(30, 5),   Vec2d(60, 35),  Vec2d(90, 20),    // first edge
    Vec2d(12, 80),  Vec2d(35, 95),  Vec2d(58, 70),  Vec2d(88, 85),    // second edge
    Vec2d(0, 0),    Vec2d(0.3f, 0.1f), Vec2d(0.6f, -0.1f), Vec2d(1, 0),   // first edge UVs
    Vec2d(0, 1),    Vec2d(0.4f, 0.9f), Vec2d(0.7f, 1.1f), Vec2d(1, 1),    // second edge UVs
};

} // namespace PatchTestSupport

// Runs the three draw variants over several sizes, each with two identical patches in one batch,
// and compares them with the reference.
TEST_F(PatchFixture, StreamsMatchTheTessellationRules)
{
    Texture texture(URI(Path("chars/body.tga")));
    const u32 corners[4] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0x80808080};
    const ColorInteger colors[4] = {ColorInteger(corners[0]), ColorInteger(corners[1]), ColorInteger(corners[2]),
                                    ColorInteger(corners[3])};
    const struct
    {
        u32 hdiv, vdiv;
        f32 ratio;
    } sizes[] = {{1, 1, 1.0f}, {2, 1, 1.0f}, {4, 3, 0.5f}, {4, 4, 1.0f}};
    enum Variant { PT, PCT, One };
    for (const auto& size : sizes)
        for (Variant variant : {PT, PCT, One})
        {
            SCOPED_TRACE(testing::Message() << size.hdiv << "x" << size.vdiv << " variant " << variant);
            const bool coloured = variant != PT;
            const u32 count = (size.hdiv + 1) * (size.vdiv + 1);
            begin(size.hdiv, size.vdiv, coloured ? 7 : 0x4005, 2 * count);
            texture.m_ratio = size.ratio;
            const f32 z = 0.75f;
            // Two patches: the second continues the stream and the element.
            for (int patch = 0; patch < 2; ++patch)
            {
                if (variant == PT)
                    gfx.drawPatch32PT(&batch, &texture, kPoints, size.hdiv, size.vdiv, z);
                else if (variant == PCT)
                    gfx.drawPatch32PCT(&batch, &texture, kPoints, size.hdiv, size.vdiv, colors, z);
                else
                    gfx.drawPatch32PCTOneColor(&batch, &texture, kPoints, size.hdiv, size.vdiv, corners[3], z);
            }
            EXPECT_EQ(batch.vertexCount, 2 * count);
            EXPECT_EQ(mesh.getMeshElement(0).m_count, 2 * size.hdiv * size.vdiv * 6);
            // The write position is in bytes. Two 4 x 3 patches have 40 vertices, so 960 bytes
            // with colour and 800 without.
            EXPECT_EQ(mesh.m_vtxBuffer->m_wgpWrite, 2 * count * (coloured ? 24 : 20));
            const std::vector<Vert> got = readVertices(data, 2 * count, coloured);
            end();

            const u32 oneColor[4] = {corners[3], corners[3], corners[3], corners[3]};
            const std::vector<Vert> want = referencePatch(kPoints, size.hdiv, size.vdiv,
                                                          variant == One ? oneColor : corners, variant == PCT,
                                                          size.ratio, z);
            for (u32 i = 0; i < 2 * count; ++i)
            {
                const Vert& g = got[i];
                // Both patches are the same, so the reference for one is used twice; a second
                // patch that overwrote the first would fail the counts above.
                const Vert& w = want[i % count];
                // Positions and UVs get a tolerance because the reference works in double. Colours
                // are integers and must match exactly.
                EXPECT_NEAR(g.x, w.x, 1e-3f) << i;
                EXPECT_NEAR(g.y, w.y, 1e-3f) << i;
                EXPECT_EQ(g.z, z) << i;
                EXPECT_NEAR(g.u, w.u, 1e-5f) << i;
                EXPECT_NEAR(g.v, w.v, 1e-5f) << i;
                EXPECT_EQ(g.color, coloured ? w.color : 0u) << i;
            }
        }
}

TEST_F(PatchFixture, CornersMiddleSampleRatioAndEqualColours)
{
    Texture texture(URI(Path("chars/body.tga")));
    // 1 x 1: exactly the four end points, six indices.
    begin(1, 1, 0x4005, 64);
    gfx.drawPatch32PT(&batch, &texture, kPoints, 1, 1, 0.0f);
    EXPECT_EQ(mesh.getMeshElement(0).m_count, 6u);
    std::vector<Vert> v = readVertices(data, 4, false);
    end();
    // The outer control points of both curves, in stream order: first edge start and end, then the
    // second edge's.
    const Vec2d ends[4] = {kPoints[0], kPoints[3], kPoints[4], kPoints[7]};
    for (u32 i = 0; i < 4; ++i)
    {
        EXPECT_EQ(v[i].x, ends[i].m_x) << i;
        EXPECT_EQ(v[i].y, ends[i].m_y) << i;
    }

    // hdiv 2: the middle sample is the curve at t = 0.5.
    begin(2, 2, 0x4005, 64);
    gfx.drawPatch32PT(&batch, &texture, kPoints, 2, 1, 0.0f);
    v = readVertices(data, 6, false);
    end();
    double x, y;
    bezier(kPoints, 0.5, x, y);
    // For the first edge this is (46.25, 20).
    EXPECT_NEAR(v[1].x, x, 1e-4);
    EXPECT_NEAR(v[1].y, y, 1e-4);

    // A ratio of 0.5 halves every v and leaves u.
    std::vector<Vert> full, half;
    for (f32 ratio : {1.0f, 0.5f})
    {
        texture.m_ratio = ratio;
        begin(4, 4, 0x4005, 64);
        gfx.drawPatch32PT(&batch, &texture, kPoints, 4, 4, 0.0f);
        (ratio == 1.0f ? full : half) = readVertices(data, 25, false);
        end();
    }
    for (u32 i = 0; i < 25; ++i)
    {
        // Exact comparison works because multiplying by 0.5 only changes a float's exponent.
        EXPECT_EQ(half[i].v, full[i].v * 0.5f) << i;
        EXPECT_EQ(half[i].u, full[i].u) << i;
    }

    // Four equal corners: exact at the corners, one step darker per
    // non-zero channel where blended, even in the hdiv 2 middle samples;
    // the one-colour variant is exact everywhere.
    const u32 c = 0x80FF4001;
    const ColorInteger same[4] = {ColorInteger(c), ColorInteger(c), ColorInteger(c), ColorInteger(c)};
    for (u32 hdiv : {2u, 4u})
    {
        begin(hdiv, 2, 7, 64);
        gfx.drawPatch32PCT(&batch, &texture, kPoints, hdiv, 2, same, 0.0f);
        const u32 count = (hdiv + 1) * 3;
        v = readVertices(data, count, true);
        end();
        for (u32 i = 0; i < count; ++i)
        {
            const u32 row = i / (hdiv + 1), col = i % (hdiv + 1);
            const bool edgeRow = row == 0 || row == 2;
            const bool endColumn = col == 0 || col == hdiv;
            // Blended once: 255 x / 256 rounded down; the hdiv 2 middle
            // samples are halved bytes added: rounded down to even. Inner
            // middles blend those edge samples once more.
            const u32 edgeMiddle = hdiv == 2 ? 0x80FE4000 : 0x7FFE3F00;
            u32 want = 0;
            if (edgeRow)
                want = endColumn ? c : edgeMiddle;
            else
                want = endColumn ? 0x7FFE3F00 : (hdiv == 2 ? 0x7FFD3F00 : 0x7EFD3E00);
            // An inner middle is an edge middle blended again: 0x80FE4000 becomes 0x7FFD3F00 and
            // 0x7FFE3F00 becomes 0x7EFD3E00.
            EXPECT_EQ(v[i].color, want) << "hdiv " << hdiv << " vertex " << i;
        }
        begin(hdiv, 2, 7, 64);
        gfx.drawPatch32PCTOneColor(&batch, &texture, kPoints, hdiv, 2, c, 0.0f);
        v = readVertices(data, count, true);
        end();
        for (u32 i = 0; i < count; ++i)
            EXPECT_EQ(v[i].color, c) << i;
    }
}

// A patch is taken whole or not at all: refusal must leave the vertex count, the index count and
// the write position as they were.
TEST_F(PatchFixture, PatchesPastTheBatchBuffersAreRefused)
{
    LogSilencer quiet;
    // Room for one 2 x 2 patch (9 vertices) only.
    begin(2, 2, 7, 9);
    const u32 c = 0xFFFFFFFF;
    gfx.drawPatch32PCTOneColor(&batch, nullptr, kPoints, 2, 2, c, 0.0f);
    // This would need 18 vertices where 9 fit, so the counts stay at one patch: 9 vertices, 24
    // indices and 216 bytes.
    gfx.drawPatch32PCTOneColor(&batch, nullptr, kPoints, 2, 2, c, 0.0f);
    EXPECT_EQ(batch.vertexCount, 9u);
    EXPECT_EQ(mesh.getMeshElement(0).m_count, 24u);
    EXPECT_EQ(mesh.m_vtxBuffer->m_wgpWrite, 9u * 24);
    end();

    // An index buffer already full: the (2, 2) grid holds 7281 patches.
    begin(2, 2, 7, 64);
    // Sets the element to the grid's full 174744 indices, so the next patch must be refused
    // although 64 vertices are free.
    mesh.getMeshElement(0).m_count = 7281 * 24;
    gfx.drawPatch32PCTOneColor(&batch, nullptr, kPoints, 2, 2, c, 0.0f);
    EXPECT_EQ(batch.vertexCount, 0u);
    EXPECT_EQ(mesh.getMeshElement(0).m_count, 7281u * 24);
    // No grid is that wide, and an empty patch is no patch.
    gfx.drawPatch32PCTOneColor(&batch, nullptr, kPoints, 65, 1, c, 0.0f);
    gfx.drawPatch32PCTOneColor(&batch, nullptr, kPoints, 0, 1, c, 0.0f);
    EXPECT_EQ(batch.vertexCount, 0u);
    end();
}
