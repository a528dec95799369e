/*
 * Manages the adapter's vertex and index buffers, prebuilds the patch grids and the sprite quad
 * indices, and writes curved patches into batches. The grid builder fills one index and one vertex
 * buffer for each size in a fixed table, and the getters find them by the same table position. The
 * patch functions share one routine that checks the batch for room, samples two Bezier edges,
 * blends the rows between them and sends the vertices down the write pipe. Those vertices must
 * follow the row order that the grid indices expect.
 */
#include "core/ColorInteger.h"
#include "core/Log.h"
#include "core/math/vec2d.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/display/Patch32Data.h"
#include "engine/display/Primitives/QAN_Mesh.h"
#include "engine/display/Texture.h"
#include "engine/display/VertexFormats.h"
#include "platform/gx/gx.h"

namespace QAN
{

// Columns, then rows. The position in this table is also the slot in both buffer tables, and slot
// 0 has to stay 1 x 1 because findGrid falls back to it. No side may exceed MaxDivisions.
const u32 GFXAdapter::patchGridBufferTypes[PatchGridBufferCount][2] = {
    {1, 1}, {2, 2}, {4, 4}, {8, 2}, {2, 8}, {4, 64}, {64, 4}, {64, 1}, {1, 64}, {64, 2}, {2, 64},
};

// ---------------------------------------------------------------- buffers

QAN_VertexBuffer* GFXAdapter::createVertexBuffer(u32 vertexCount, int format, u32 stride, int dynamic,
                                                 dbEnumType type)
{
    return m_VertexBufferManager.createVertexBuffer(vertexCount, format, stride, dynamic, type);
}

QAN_IndexBuffer* GFXAdapter::createIndexBuffer(u32 indexCount, int dynamic)
{
    return m_VertexBufferManager.createIndexBuffer(indexCount, dynamic);
}

// Null is accepted, which removePatchGridInternalBuffers relies on for slots whose creation
// failed.
void GFXAdapter::removeVertexBuffer(QAN_VertexBuffer* buffer)
{
    if (buffer)
        m_VertexBufferManager.removeVertexBuffer(buffer);
}

void GFXAdapter::removeIndexBuffer(QAN_IndexBuffer* buffer)
{
    if (buffer)
        m_VertexBufferManager.removeIndexBuffer(buffer);
}

void GFXAdapter::removeVertexBufferDelay(QAN_VertexBuffer* buffer, u32 frameDelay)
{
    if (buffer)
        m_VertexBufferManager.removeVertexBufferDelay(buffer, frameDelay);
}

void GFXAdapter::removeIndexBufferDelay(QAN_IndexBuffer* buffer, u32 frameDelay)
{
    if (buffer)
        m_VertexBufferManager.removeIndexBufferDelay(buffer, frameDelay);
}

// ---------------------------------------------------------------- patch grids

u32 GFXAdapter::getPatchGridInstanceCount(u32 columns, u32 rows)
{
    if (columns > 2 || rows > 2)
        return PatchGridVertexInstances;
    // The small grids are meant to batch many patches, but indices are 16
    // bits: 8192 patches of 2 x 2 cells would wrap past vertex 65535 and draw
    // earlier patches' vertices. Keep every index below 65536.
    constexpr u32 wanted = 8192;
    // A 2 x 2 grid has 9 vertices, so 65536 / 9 limits it to 7281 patches. A 1 x 1 grid has 4,
    // would fit 16384 and therefore gets the full 8192.
    const u32 verticesPerPatch = (columns + 1) * (rows + 1);
    const u32 fit = 65536u / verticesPerPatch;
    return fit < wanted ? fit : wanted;
}

namespace GFXAdapterPatchGrid
{
// Writes two triangles per cell, numbering vertices row by row. For a 1 x 1 grid the first patch
// is 0, 1, 3, 0, 3, 2 and the second starts at vertex 4. The output must have room for instances *
// columns * rows * 6 indices.
void fillIndices(u16* out, u32 instances, u32 columns, u32 rows)
{
    const u32 width = columns + 1;
    u32 v = 0;
    for (u32 k = 0; k < instances; ++k)
    {
        for (u32 r = 0; r < rows; ++r)
        {
            for (u32 c = 0; c < columns; ++c)
            {
                *out++ = u16(v);
                *out++ = u16(v + 1);
                *out++ = u16(v + width + 1);
                *out++ = u16(v);
                *out++ = u16(v + width + 1);
                *out++ = u16(v + width);
                ++v;
            }
            // A row has one more vertex than it has cells, so this steps over the last one.
            ++v;
        }
        // Steps over the bottom row of vertices, which starts no cells, to reach the next patch.
        v += width;
    }
}

// Lays out unit patches in the row order fillIndices assumes. Position and UV both run from 0 to
// 1, and z carries the patch number so that the copies can be told apart.
void fillVertices(VertexPT* out, u32 instances, u32 columns, u32 rows)
{
    for (u32 k = 0; k < instances; ++k)
        for (u32 r = 0; r <= rows; ++r)
            for (u32 c = 0; c <= columns; ++c)
            {
                const f32 x = f32(c) / f32(columns);
                const f32 y = f32(r) / f32(rows);
                out->m_pos = Vec3d(x, y, f32(k));
                out->m_uv = Vec2d(x, y);
                ++out;
            }
}
} // namespace GFXAdapterPatchGrid

void GFXAdapter::createPatchGridInternalBuffers()
{
    // Both pointer tables must already be allocated; otherwise no grid is built.
    if (!m_internalIdxBufferTab || !m_internalVtxBufferTab)
        return;
    for (u32 i = 0; i < PatchGridBufferCount; ++i)
    {
        const u32 columns = patchGridBufferTypes[i][0];
        const u32 rows = patchGridBufferTypes[i][1];

        const u32 instances = getPatchGridInstanceCount(columns, rows);
        QAN_IndexBuffer* indices = createIndexBuffer(instances * 6 * columns * rows, 0);
        if (indices)
        {
            void* data = nullptr;
            LockIndexBuffer(indices, &data);
            // A failed lock leaves the pointer null and the fill is skipped, but the unlock still
            // runs. If the buffer itself could not be created, null goes into the slot and the
            // getters return it.
            if (data)
                GFXAdapterPatchGrid::fillIndices(static_cast<u16*>(data), instances, columns, rows);
            UnlockIndexBuffer(indices);
        }
        m_internalIdxBufferTab[i] = indices;

        // Uses the fixed patch count, not the one computed for the indices, so the two buffers of
        // a small grid can cover different numbers of patches.
        const u32 vertices = PatchGridVertexInstances * (columns + 1) * (rows + 1);
        QAN_VertexBuffer* grid = createVertexBuffer(vertices, VertexFormat_PT_Grid, sizeof(VertexPT), 0, VB_T_INTERNAL);
        if (grid)
        {
            void* data = nullptr;
            m_VertexBufferManager.LockVertexBuffer(grid, &data);
            if (data)
                GFXAdapterPatchGrid::fillVertices(static_cast<VertexPT*>(data), PatchGridVertexInstances, columns,
                                                  rows);
            m_VertexBufferManager.UnlockVertexBuffer(grid);
        }
        m_internalVtxBufferTab[i] = grid;
    }
}

void GFXAdapter::removePatchGridInternalBuffers()
{
    if (!m_internalIdxBufferTab || !m_internalVtxBufferTab)
        return;
    for (u32 i = 0; i < PatchGridBufferCount; ++i)
    {
        removeIndexBuffer(m_internalIdxBufferTab[i]);
        // Cleared so that a repeated call frees nothing twice and the getters stop returning the
        // old buffer.
        m_internalIdxBufferTab[i] = nullptr;
        removeVertexBuffer(m_internalVtxBufferTab[i]);
        m_internalVtxBufferTab[i] = nullptr;
    }
}

namespace GFXAdapterPatchGrid
{
// Only exact sizes match, and orientation counts: 4 x 64 and 64 x 4 are separate entries. For
// another size, such as 3 x 3, the caller's own variables are rewritten to 1 x 1, so callers must
// use the values as they are after the call.
u32 findGrid(u32& columns, u32& rows)
{
    for (u32 i = 0; i < GFXAdapter::PatchGridBufferCount; ++i)
        if (GFXAdapter::patchGridBufferTypes[i][0] == columns && GFXAdapter::patchGridBufferTypes[i][1] == rows)
            return i;
    columns = 1;
    rows = 1;
    return 0;
}
} // namespace GFXAdapterPatchGrid

QAN_IndexBuffer* GFXAdapter::getPatchGridIndexBuffer(u32& columns, u32& rows)
{
    const u32 i = GFXAdapterPatchGrid::findGrid(columns, rows);
    return m_internalIdxBufferTab ? m_internalIdxBufferTab[i] : nullptr;
}

QAN_VertexBuffer* GFXAdapter::getPatchGridVertexBuffer(u32& columns, u32& rows)
{
    const u32 i = GFXAdapterPatchGrid::findGrid(columns, rows);
    return m_internalVtxBufferTab ? m_internalVtxBufferTab[i] : nullptr;
}

// Built on first use and kept. The requested count is ignored because the buffer has a fixed size,
// recorded in m_spriteIndexBufferSize. If creation fails nothing is stored, and the next call
// tries again.
QAN_IndexBuffer* GFXAdapter::needSpriteIndexBuffer(u32 /*indexCount*/)
{
    if (m_internalSpritesIndexBuffer)
        return m_internalSpritesIndexBuffer;
    QAN_IndexBuffer* buffer = createIndexBuffer(SpriteIndexBufferSize, 0);
    if (!buffer)
        return nullptr;
    void* data = nullptr;
    LockIndexBuffer(buffer, &data);
    if (u16* out = static_cast<u16*>(data))
    {
        for (u32 q = 0; q < SpriteQuadCount; ++q)
        {
            // Four vertices and six indices per quad: quad 1 gives 4, 5, 6, 6, 7, 4. With 16-bit
            // indices at most 16384 quads can be addressed.
            const u16 v = u16(q * 4);
            *out++ = v;
            *out++ = u16(v + 1);
            *out++ = u16(v + 2);
            *out++ = u16(v + 2);
            *out++ = u16(v + 3);
            *out++ = v;
        }
    }
    UnlockIndexBuffer(buffer);
    m_internalSpritesIndexBuffer = buffer;
    m_spriteIndexBufferSize = SpriteIndexBufferSize;
    return buffer;
}

// ---------------------------------------------------------------- patch drawing

u32 GFXAdapter::blendPackedColor(u32 a, u32 b, u32 w)
{
    // Blends two channels per multiplication, each in its own 16-bit lane. The weights add up to
    // 255, so a lane never carries into its neighbour, but w must not exceed 255. Since the result
    // is divided by 256, blending 255 with 255 gives 254.
    const u32 iw = 255 - w;
    const u32 high = (((a >> 8) & 0x00FF00FFu) * iw + ((b >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u;
    const u32 low = ((((a & 0x00FF00FFu) * iw + (b & 0x00FF00FFu) * w) & 0xFF00FF00u) >> 8);
    return high + low;
}

namespace GFXAdapterPatchDraw
{
// Most cells a patch has along one side: the widest prebuilt grid.
constexpr u32 MaxDivisions = 64;

// None leaves the colour out of the vertex altogether. One copies a single colour unblended, which
// spares it the small loss of blendPackedColor.
enum class ColorMode
{
    None,
    Corners,
    One,
};

// Holds the 65 samples of the widest grid, so hdiv must be checked against MaxDivisions before
// sampleEdge fills it.
struct EdgeSamples
{
    Vec2d pos[MaxDivisions + 1];
    Vec2d uv[MaxDivisions + 1];
    u32 color[MaxDivisions + 1];
};

// Cubic Bezier through four control points, expanded into powers of t. On one axis, points 0, 0,
// 1, 1 at t = 0.5 give 0.75 - 0.25 = 0.5.
Vec2d bezierPowerForm(const Vec2d* p, f32 t)
{
    const Vec2d c1 = (p[1] - p[0]) * 3.0f;
    const Vec2d c2 = (p[0] - p[1] * 2.0f + p[2]) * 3.0f;
    const Vec2d c3 = p[3] - p[2] * 3.0f + p[1] * 3.0f - p[0];
    return p[0] + c1 * t + c2 * (t * t) + c3 * (t * t * t);
}

// Samples of one edge: its position curve, its UV curve (then scaled) and
// its colour from the two end colours.
void sampleEdge(EdgeSamples& out, const Vec2d* pos, const Vec2d* uv, const Vec2d& uvScale, u32 hdiv, u32 c0, u32 c1,
                ColorMode mode)
{
    // The ends are copied, not evaluated, so patches with common end points meet exactly there
    // whatever rounding builds up in t. With hdiv 1 these two samples are the whole edge.
    out.pos[0] = pos[0];
    out.uv[0] = uv[0] * uvScale;
    out.color[0] = c0;
    out.pos[hdiv] = pos[3];
    out.uv[hdiv] = uv[3] * uvScale;
    out.color[hdiv] = c1;
    if (hdiv == 2)
    {
        // The curve at t = 0.5 reduces to (p0 + 3 p1 + 3 p2 + p3) / 8.
        out.pos[1] = (pos[0] + (pos[1] + pos[2]) * 3.0f + pos[3]) * 0.125f;
        out.uv[1] = ((uv[0] + (uv[1] + uv[2]) * 3.0f + uv[3]) * 0.125f) * uvScale;
        // Halves both colours and adds them; the mask removes the bit each channel would shift
        // into the one below.
        out.color[1] = mode == ColorMode::Corners ? ((c0 >> 1) & 0x7F7F7F7Fu) + ((c1 >> 1) & 0x7F7F7F7Fu) : c0;
        return;
    }
    const f32 step = 1.0f / f32(hdiv);
    f32 t = 0.0f;
    for (u32 j = 1; j < hdiv; ++j)
    {
        t += step;
        out.pos[j] = bezierPowerForm(pos, t);
        out.uv[j] = bezierPowerForm(uv, t) * uvScale;
        out.color[j] = mode == ColorMode::Corners ? GFXAdapter::blendPackedColor(c0, c1, u32(256.0f * t)) : c0;
    }
}

inline void writeVertex(const Vec2d& pos, f32 z, u32 color, const Vec2d& uv, ColorMode mode, QAN_VertexBuffer* vb)
{
    // The pipe takes values in sequence, so position, colour and UV must keep this order. The
    // write position then moves by the bytes sent: five floats make 20, and a colour adds 4.
    gx::pipeWriteF32(pos.m_x);
    gx::pipeWriteF32(pos.m_y);
    gx::pipeWriteF32(z);
    if (mode != ColorMode::None)
        gx::pipeWriteU32(color);
    gx::pipeWriteF32(uv.m_x);
    gx::pipeWriteF32(uv.m_y);
    vb->m_wgpWrite += mode != ColorMode::None ? 24 : 20;
}

void drawPatch(Patch32Data* batch, const Texture* texture, const Vec2d* points, u32 hdiv, u32 vdiv,
               const u32 corners[4], ColorMode mode, f32 z)
{
    if (!batch || !batch->mesh || !points || batch->mesh->getNbMeshElement() == 0 || !batch->mesh->m_vtxBuffer)
    {
        QAN_LOG_ERROR_ONCE("drawPatch32: a batch without its mesh, element or vertex buffer");
        return;
    }
    if (hdiv == 0 || vdiv == 0 || hdiv > MaxDivisions || vdiv > MaxDivisions)
    {
        QAN_LOG_ERROR_ONCE("drawPatch32: %u x %u cells is no patch grid", hdiv, vdiv);
        return;
    }
    QAN_MeshElement& element = batch->mesh->getMeshElement(0);
    QAN_VertexBuffer* vb = batch->mesh->m_vtxBuffer;
    // An 8 x 2 patch needs 96 indices and 27 vertices.
    const u32 cellIndices = hdiv * vdiv * 6;
    const u32 vertices = (hdiv + 1) * (vdiv + 1);
    // The batch's element draws its cells from the grid index buffer, and the
    // indices point into the vertices written here: a patch past either end
    // would draw garbage or read outside the locked range.
    if (element.m_indexBuffer &&
        u64(element.m_startVertex) + element.m_count + cellIndices > element.m_indexBuffer->m_nIndices)
    {
        QAN_LOG_ERROR_ONCE("drawPatch32: patch refused, the batch's index buffer is full");
        return;
    }
    // Summed in 64 bits so that a large count cannot wrap and pass the test.
    if (u64(batch->vertexCount) + vertices > vb->m_nVertex)
    {
        QAN_LOG_ERROR_ONCE("drawPatch32: patch refused, the batch's vertex buffer is full");
        return;
    }

    // Changed only after both capacity tests, so a refused patch leaves the batch as it was.
    element.m_count += cellIndices;
    const Vec2d uvScale(1.0f, texture ? texture->m_ratio : 1.0f);
    EdgeSamples first;
    EdgeSamples second;
    // The caller supplies 16 points: four for the first edge's position, four for the second's,
    // then four UVs for each edge in the same order.
    sampleEdge(first, points, points + 8, uvScale, hdiv, corners[0], corners[1], mode);
    sampleEdge(second, points + 4, points + 12, uvScale, hdiv, corners[2], corners[3], mode);

    for (u32 j = 0; j <= hdiv; ++j)
        writeVertex(first.pos[j], z, first.color[j], first.uv[j], mode, vb);
    const f32 step = 1.0f / f32(vdiv);
    f32 s = 0.0f;
    // Inner rows are straight blends between the two edges, so the patch curves along its columns
    // only. With vdiv 1 there are none and the two edges are the whole patch.
    for (u32 r = 1; r < vdiv; ++r)
    {
        s += step;
        const f32 is = 1.0f - s;
        const u32 w = u32(255.0f * s);
        for (u32 j = 0; j <= hdiv; ++j)
        {
            const Vec2d pos = first.pos[j] * is + second.pos[j] * s;
            const Vec2d uv = first.uv[j] * is + second.uv[j] * s;
            const u32 color = mode == ColorMode::Corners ? GFXAdapter::blendPackedColor(first.color[j], second.color[j], w)
                                                         : first.color[j];
            writeVertex(pos, z, color, uv, mode, vb);
        }
    }
    // The last row comes straight from the second edge, free of the rounding accumulated in s.
    for (u32 j = 0; j <= hdiv; ++j)
        writeVertex(second.pos[j], z, second.color[j], second.uv[j], mode, vb);
    batch->vertexCount += vertices;
}
} // namespace GFXAdapterPatchDraw

void GFXAdapter::drawPatch32PT(Patch32Data* batch, const Texture* texture, const Vec2d* points, u32 hdiv, u32 vdiv,
                               f32 z)
{
    const u32 none[4] = {0, 0, 0, 0};
    GFXAdapterPatchDraw::drawPatch(batch, texture, points, hdiv, vdiv, none, GFXAdapterPatchDraw::ColorMode::None, z);
}

void GFXAdapter::drawPatch32PCT(Patch32Data* batch, const Texture* texture, const Vec2d* points, u32 hdiv, u32 vdiv,
                                const ColorInteger* colors, f32 z)
{
    if (!colors)
        return;
    // Four colours are read: the ends of the first edge, then the ends of the second.
    const u32 corners[4] = {colors[0].getAsU32(), colors[1].getAsU32(), colors[2].getAsU32(), colors[3].getAsU32()};
    GFXAdapterPatchDraw::drawPatch(batch, texture, points, hdiv, vdiv, corners,
                                   GFXAdapterPatchDraw::ColorMode::Corners, z);
}

void GFXAdapter::drawPatch32PCTOneColor(Patch32Data* batch, const Texture* texture, const Vec2d* points, u32 hdiv,
                                        u32 vdiv, u32 color, f32 z)
{
    const u32 corners[4] = {color, color, color, color};
    GFXAdapterPatchDraw::drawPatch(batch, texture, points, hdiv, vdiv, corners, GFXAdapterPatchDraw::ColorMode::One,
                                   z);
}

} // namespace QAN
