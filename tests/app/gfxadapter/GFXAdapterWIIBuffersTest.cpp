/*
 * Tests the vertex and index buffers of the console back end: memory alignment, cache write-back,
 * attribute descriptors and one real draw. A vertex buffer is created, locked, written, unlocked
 * so that its bytes leave the data cache, then described to the graphics layer by its format and
 * drawn by index. The tests read results from the graphics layer's state, the flush counter and
 * one pixel. Vertices sent directly, without a buffer, get their own descriptors and texture
 * set-up, covered by the last test.
 */
#include "GFXAdapterWIITestSupport.h"

#include "engine/AdaptersInterfaces/VertexBuffer.h"
#include "platform/os/os.h"

#include <cstdint>
#include <cstring>

using namespace QAN;
using QANTest::ProbeGFXAdapter_WII;

namespace
{

class GFXAdapterWIIBuffersTest : public QANTest::GFXAdapterWIIFixture
{
};

// The count is a running total, so callers take the difference around the call they test; a cache
// line is 32 bytes.
u64 flushedLines()
{
    const os::CacheCount count = os::getCacheCount(os::CacheOp_Flush);
    return count.bytes / 32;
}

bool aligned32(const void* p) { return reinterpret_cast<uintptr_t>(p) % 32 == 0; }

TEST_F(GFXAdapterWIIBuffersTest, UnlockWritesBackTheLinesCoveringTheLockedRange)
{
    ProbeGFXAdapter_WII adapter;
    QAN_VertexBuffer buffer;
    buffer.m_size = 512;
    adapter.createVertexBuffer(&buffer);
    ASSERT_NE(buffer.mp_VertexBuffer, nullptr);
    EXPECT_TRUE(aligned32(buffer.mp_VertexBuffer));
    u8* const base = static_cast<u8*>(buffer.mp_VertexBuffer);

    // Expected counts follow from rounding the start down to a line and advancing 64 bytes at a
    // time. Offset 28, size 0 runs from 0 to 28, one step, 2 lines; offset 0, size 65 needs a
    // second step for its last byte, 4 lines.
    struct Case
    {
        u32 offset, size;
        u64 lines;
    } cases[] = {
        {28, 10, 2}, // two lines touched, one step
        {0, 0, 0},   // nothing written, nothing to flush
        {28, 0, 2},  // empty but not line-aligned: one step
        {0, 32, 2},  // a step always writes back two lines
        {0, 64, 2},
        {0, 65, 4},
        {32, 96, 4},
        {60, 8, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " size " << c.size);
        void* data = nullptr;
        adapter.LockVertexBuffer(&buffer, &data, c.offset, c.size, 0);
        EXPECT_EQ(data, base + c.offset);
        EXPECT_EQ(buffer.m_offset, c.offset);
        EXPECT_EQ(buffer.m_lockedsize, c.size);
        const u64 before = flushedLines();
        adapter.UnlockVertexBuffer(&buffer);
        EXPECT_EQ(flushedLines() - before, c.lines);
        EXPECT_EQ(buffer.m_lockedsize, 0u);

        const u64 ranged = flushedLines();
        adapter.UnlockVertexBuffer(&buffer, c.offset, c.size);
        EXPECT_EQ(flushedLines() - ranged, c.lines);
    }

    // Written through the write-gather pipe: nothing in the cache to flush.
    buffer.m_bnoflush = 1;
    void* data = nullptr;
    adapter.LockVertexBuffer(&buffer, &data, 28, 100, 0);
    // With m_bnoflush set, both unlock forms must leave the counter alone, yet the lock still has
    // to be closed.
    const u64 before = flushedLines();
    adapter.UnlockVertexBuffer(&buffer);
    adapter.UnlockVertexBuffer(&buffer, 28, 100);
    EXPECT_EQ(flushedLines(), before);
    EXPECT_EQ(buffer.m_lockedsize, 0u);

    adapter.releaseVertexBuffer(&buffer);
    EXPECT_EQ(buffer.mp_VertexBuffer, nullptr);

    QAN_IndexBuffer indices;
    // 33 indices take 66 bytes, just past two cache lines, so a size cut down to whole lines would
    // be overrun by the memset.
    indices.m_nIndices = 33;
    adapter.createIndexBuffer(&indices);
    ASSERT_NE(indices.mp_IndexBuffer, nullptr);
    EXPECT_TRUE(aligned32(indices.mp_IndexBuffer));
    void* indexData = nullptr;
    adapter.LockIndexBuffer(&indices, &indexData);
    EXPECT_EQ(indexData, indices.mp_IndexBuffer);
    // The whole 16-bit range is writable (the sanitizers watch the bytes).
    std::memset(indexData, 0xAB, 33 * sizeof(u16));
    adapter.releaseIndexBuffer(&indices);
    EXPECT_EQ(indices.mp_IndexBuffer, nullptr);
}

// What one format should describe. Offsets are counted in bytes from the start of a record, and an
// offset of 0 goes with an attribute the format lacks; fromBufferStart marks a format whose arrays
// ignore m_offset.
struct DescCase
{
    int format;
    bool matrixIndex, color, texture;
    u32 stride, colorOffset, textureOffset;
    bool fromBufferStart;
};

TEST_F(GFXAdapterWIIBuffersTest, IndexedDescriptorsPerFormat)
{
    // Strides add up from the parts: 12 bytes of position, 4 of colour and 8 of texture
    // coordinates give 24 for format 7. Format 0x17 has 4 more bytes between colour and
    // coordinates, so these start at 20 and the stride is 28.
    const DescCase cases[] = {
        {3, false, true, false, 16, 12, 0, false},     {5, false, false, true, 20, 0, 12, false},
        {0x4005, false, false, true, 20, 0, 12, false}, {7, false, true, true, 24, 12, 16, false},
        {0x17, true, true, true, 28, 12, 20, false},    {0x8187, false, true, true, 64, 12, 16, true},
    };
    ProbeGFXAdapter_WII adapter;
    QAN_VertexBuffer buffer;
    buffer.m_size = 1024;
    adapter.createVertexBuffer(&buffer);
    ASSERT_NE(buffer.mp_VertexBuffer, nullptr);
    const u8* const memory = static_cast<const u8*>(buffer.mp_VertexBuffer);
    // A nonzero offset separates the two base rules: arrays start at byte 64 with 960 bytes left,
    // or at byte 0 with the full 1024.
    buffer.m_offset = 64;
    const gx::State& st = gx::getState();
    for (const DescCase& c : cases)
        for (bool index16 : {true, false})
            for (bool duplicate : {false, true})
            {
                SCOPED_TRACE(testing::Message() << "format 0x" << std::hex << c.format << std::dec << " index16 "
                                                << index16 << " duplicate " << duplicate);
                buffer.m_vertexFormat = c.format;
                adapter.setVertexDesc(&buffer, index16, duplicate);
                const gx::InputType input = index16 ? gx::Input_Index16 : gx::Input_Index8;
                const u8* base = memory + (c.fromBufferStart ? 0 : 64);
                const u32 bytes = 1024 - (c.fromBufferStart ? 0 : 64);
                EXPECT_EQ(st.attributes[gx::Attribute_MatrixIndex].input, c.matrixIndex ? gx::Input_Direct : gx::Input_None);
                const gx::AttributeState& pos = st.attributes[gx::Attribute_Position];
                EXPECT_EQ(pos.input, input);
                EXPECT_EQ(pos.components, 3u);
                EXPECT_EQ(pos.base, base);
                EXPECT_EQ(pos.stride, c.stride);
                EXPECT_EQ(pos.size, bytes);
                const gx::AttributeState& color = st.attributes[gx::Attribute_Color0];
                EXPECT_EQ(color.input, c.color ? input : gx::Input_None);
                if (c.color)
                {
                    EXPECT_EQ(color.base, base + c.colorOffset);
                    EXPECT_EQ(color.stride, c.stride);
                }
                for (u32 set = 0; set < 2; ++set)
                {
                    const gx::AttributeState& tex = st.attributes[gx::Attribute_TexCoord0 + set];
                    // The second set appears only on request and shares the first one's base and
                    // stride, so the same coordinates are read twice.
                    const bool present = c.texture && (set == 0 || duplicate);
                    EXPECT_EQ(tex.input, present ? input : gx::Input_None) << "set " << set;
                    if (present)
                    {
                        EXPECT_EQ(tex.base, base + c.textureOffset) << "set " << set;
                        EXPECT_EQ(tex.stride, c.stride) << "set " << set;
                        EXPECT_EQ(tex.components, 2u) << "set " << set;
                    }
                }
            }

    // An unknown layout leaves nothing described.
    buffer.m_vertexFormat = 0x99;
    adapter.setVertexDesc(&buffer, true, true);
    for (u32 a = 0; a < gx::Attribute_Count; ++a)
        EXPECT_EQ(st.attributes[a].input, gx::Input_None) << a;

    // The refraction set-up reads the coordinates a second time.
    buffer.m_vertexFormat = 7;
    // setVertexBuffer looks at the current set-up to decide on the second coordinate set, so
    // setTev has to come first.
    adapter.setTev(GFXAdapter_WII::TEV_REFRACTION);
    adapter.setVertexBuffer(&buffer);
    EXPECT_EQ(st.attributes[gx::Attribute_TexCoord0 + 1].input, gx::Input_Index16);
    EXPECT_EQ(adapter.getCurrentVertexBuffer(), &buffer);
    adapter.setTev(GFXAdapter_WII::TEV_TC);
    adapter.setVertexBuffer(&buffer);
    EXPECT_EQ(st.attributes[gx::Attribute_TexCoord0 + 1].input, gx::Input_None);
    adapter.releaseVertexBuffer(&buffer);
}

TEST_F(GFXAdapterWIIBuffersTest, IndexedColourVerticesDrawThroughTheBuffersArrays)
{
    ProbeGFXAdapter_WII adapter;
    adapter.setResolution(640, 456);
    ASSERT_TRUE(adapter.init());
    adapter.LockRendering();
    // Must match format 3: 12 bytes of position, then 4 of colour, 16 in total.
    struct VertexPC
    {
        f32 x, y, z;
        u32 color;
    };
    QAN_VertexBuffer buffer;
    buffer.m_vertexFormat = 3;
    // Room for four records while three are drawn. The first, bytes 0 to 15, stays unwritten, so a
    // base that ignored the lock offset would read the wrong vertices.
    buffer.m_size = 4 * sizeof(VertexPC);
    adapter.createVertexBuffer(&buffer);
    void* data = nullptr;
    // The triangle's vertices start one record into the buffer.
    adapter.LockVertexBuffer(&buffer, &data, sizeof(VertexPC), 3 * sizeof(VertexPC), 0);
    // At y 228 the triangle spans roughly x 154 to 486, which covers the pixel read back at (320,
    // 228); one colour at the three corners keeps the result free of blending between them.
    const VertexPC triangle[3] = {{-10.0f, -10.0f, 0.0f, 0x20C040FFu},
                                  {650.0f, -10.0f, 0.0f, 0x20C040FFu},
                                  {320.0f, 470.0f, 0.0f, 0x20C040FFu}};
    std::memcpy(data, triangle, sizeof(triangle));
    adapter.UnlockVertexBuffer(&buffer);

    adapter.setUpPixelSpace();
    adapter.setAlphaBlend(GFX_BLEND_COPY);
    adapter.setTev(GFXAdapter_WII::TEV_C);
    adapter.setVertexBuffer(&buffer);
    adapter.finalizeTevSetting();
    gx::clearEfb(0x000000FF, gx::DEPTH_MAX);
    gx::begin(gx::Primitive_Triangles, 3);
    for (u16 i = 0; i < 3; ++i)
    {
        // Each vertex sends one index per described attribute, position before colour, at the
        // 16-bit width that setVertexBuffer chose.
        gx::vertexIndex16(i); // position
        gx::vertexIndex16(i); // colour
    }
    gx::end();
    // The mask drops alpha. The frame was cleared to black, so a draw that produced nothing would
    // read 0.
    EXPECT_EQ(gx::peekColor(320, 228) & 0xFFFFFF00u, 0x20C04000u);
    EXPECT_EQ(gx::getMisuseCount(), 0u);
    adapter.UnlockRendering();
    adapter.releaseVertexBuffer(&buffer);
}

TEST_F(GFXAdapterWIIBuffersTest, DirectFormatsChooseTheirTextureSetUp)
{
    struct Case
    {
        u32 format;
        bool matrixIndex, color, texture;
        GFXAdapter_WII::Tev_Type tev;
    } cases[] = {
        {3, false, true, false, GFXAdapter_WII::TEV_C},     {5, false, false, true, GFXAdapter_WII::TEV_T},
        {0x4005, false, false, true, GFXAdapter_WII::TEV_TA}, {0x17, true, true, true, GFXAdapter_WII::TEV_TC},
        {7, false, true, true, GFXAdapter_WII::TEV_TC},     {0x8187, false, true, true, GFXAdapter_WII::TEV_TC},
    };
    ProbeGFXAdapter_WII adapter;
    const gx::State& st = gx::getState();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format 0x" << std::hex << c.format);
        adapter.setVertexFormat(c.format);
        EXPECT_EQ(adapter.getCurrentVertexFormat(), int(c.format));
        EXPECT_EQ(adapter.getCurrentTevType(), c.tev);
        EXPECT_EQ(GFXAdapter_WII::MeshType_TO_TevType(c.format), c.tev);
        EXPECT_EQ(st.attributes[gx::Attribute_MatrixIndex].input, c.matrixIndex ? gx::Input_Direct : gx::Input_None);
        EXPECT_EQ(st.attributes[gx::Attribute_Position].input, gx::Input_Direct);
        // Direct positions have two components, where the indexed arrays have three.
        EXPECT_EQ(st.attributes[gx::Attribute_Position].components, 2u);
        EXPECT_EQ(st.attributes[gx::Attribute_Color0].input, c.color ? gx::Input_Direct : gx::Input_None);
        EXPECT_EQ(st.attributes[gx::Attribute_TexCoord0].input, c.texture ? gx::Input_Direct : gx::Input_None);
    }
    // Format 3 first leaves descriptors and TEV_C in place; the unknown format must be noted and
    // clear the descriptors, but leave TEV_C as it was.
    adapter.setVertexFormat(3);
    adapter.setVertexFormat(0x99);
    EXPECT_EQ(adapter.getCurrentVertexFormat(), 0x99);
    EXPECT_EQ(adapter.getCurrentTevType(), GFXAdapter_WII::TEV_C);
    for (u32 a = 0; a < gx::Attribute_Count; ++a)
        EXPECT_EQ(st.attributes[a].input, gx::Input_None) << a;
}

} // namespace
