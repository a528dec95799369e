/*
 * Allocates, locks, writes back and binds vertex and index memory, and describes vertices to the
 * graphics library. A vertex lock records its range in the buffer; the unlock writes that range
 * back from the data cache, and setVertexDesc later points the indexed arrays at the recorded
 * offset. Vertices therefore have to be unlocked before a draw reads them. Indices are streamed by
 * the CPU, so their unlock drops recorded display lists instead. setVertexFormat describes
 * vertices written directly into the command stream and needs no buffer.
 */
#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"
#include "adapters/GFXAdapter_WII/GFXAdapter_WII_VertexLayout.h"

#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/VertexBuffer.h"

namespace QAN
{

namespace gfxwii_buffers
{
// Starting each buffer on a cache line keeps a flush of its first bytes from touching the memory
// before it.
constexpr u32 Alignment = 32;
constexpr u32 CacheLine = 32;

// Columns: format, stride, matrix index, colour and texture flags, then the byte offsets of
// colour, texture coordinates and an optional second set. Format 0x8007 has its position at 0,
// colour at 12, coordinates at 16 and 24, and the next vertex at 32.
const IndexedLayout s_indexedLayouts[] = {
    {3, 16, false, true, false, 12, 0},
    {5, 20, false, false, true, 0, 12},
    {0x4005, 20, false, false, true, 0, 12},
    {7, 24, false, true, true, 12, 16},
    {0x8007, 32, false, true, true, 12, 16, 24},
    {0x17, 28, true, true, true, 12, 20},
    {0x8187, 64, false, true, true, 12, 16},
};

const IndexedLayout* findLayout(u32 format)
{
    for (const IndexedLayout& layout : s_indexedLayouts)
        if (layout.format == format)
            return &layout;
    return nullptr;
}

// Answers where the arrays begin and how many bytes follow, or null with 0 bytes when nothing is
// readable. For a dynamic buffer m_size counts from the locked offset, for a static one from the
// buffer's start: offset 96 and size 960 leave 960 bytes when dynamic, 864 when static.
const u8* arrayStart(const QAN_VertexBuffer* buffer, u32& bytes)
{
    bytes = 0;
    if (!buffer || !buffer->mp_VertexBuffer)
        return nullptr;
    // The widest layout's arrays always start at the buffer itself.
    const u32 start = buffer->m_vertexFormat == 0x8187 ? 0 : buffer->m_offset;
    // Summed in 64 bits so that a large offset plus size cannot wrap and pass for an empty range.
    const u64 end = buffer->mb_dynamic ? u64(buffer->m_offset) + buffer->m_size : u64(buffer->m_size);
    if (start >= end)
        return nullptr;
    bytes = u32(end - start);
    return static_cast<const u8*>(buffer->mp_VertexBuffer) + start;
}

// Element i of an array lies `stride` bytes after element i - 1, starting
// `field` bytes into the buffer's range of `bytes` bytes.
void setArray(gx::Attribute attribute, const u8* base, u32 field, u32 stride, u32 bytes)
{
    // The comparison keeps the unsigned subtraction from wrapping: 8 bytes with a field at 12 give
    // 0, not nearly 4 GB.
    gx::setArray(attribute, base + field, stride, bytes > field ? bytes - field : 0);
}
} // namespace gfxwii_buffers

void GFXAdapter_WII::createVertexBuffer(QAN_VertexBuffer* buffer)
{
    if (!buffer)
        return;
    buffer->mp_VertexBuffer = Memory::alignedMallocCategory(
        buffer->m_size, gfxwii_buffers::Alignment,
        buffer->mb_dynamic ? MemoryId::mId_VertexBuffer : MemoryId::mId_VertexBufferStatic);
    buffer->m_lockedsize = 0;
}

void GFXAdapter_WII::releaseVertexBuffer(QAN_VertexBuffer* buffer)
{
    if (!buffer)
        return;
    Memory::alignedFree(buffer->mp_VertexBuffer);
    buffer->mp_VertexBuffer = nullptr;
}

// The buffer remembers a single range, so a second lock before the unlock replaces the first
// one's. The offset is recorded even when there is no memory and the caller gets null.
void GFXAdapter_WII::LockVertexBuffer(QAN_VertexBuffer* buffer, void** data, u32 offset, u32 size, u32 /*flags*/)
{
    if (!buffer || !data)
        return;
    *data = buffer->mp_VertexBuffer ? static_cast<u8*>(buffer->mp_VertexBuffer) + offset : nullptr;
    buffer->m_offset = offset;
    buffer->m_lockedsize = size;
}

void GFXAdapter_WII::flushRange(const u8* address, u32 bytes)
{
    using gfxwii_buffers::CacheLine;
    // Whole lines from the one holding the first byte; a step writes back
    // two, so a range that is not line-aligned flushes at least one step.
    const uintptr_t first = reinterpret_cast<uintptr_t>(address);
    const uintptr_t lineStart = first & ~uintptr_t(CacheLine - 1);
    // Rounds up after adding the lead-in: 40 bytes at 0x1010 give (16 + 40 + 31) / 32 = 2 lines
    // from 0x1000, one step. Three lines take two steps and so flush a fourth.
    const u32 lines = u32((first - lineStart + bytes + CacheLine - 1) / CacheLine);
    const u32 steps = (lines + 1) / 2;
    for (u32 step = 0; step < steps; ++step)
    {
        const uintptr_t line = lineStart + uintptr_t(step) * 2 * CacheLine;
        os::flushDataCache(reinterpret_cast<const void*>(line), CacheLine);
        os::flushDataCache(reinterpret_cast<const void*>(line + CacheLine), CacheLine);
    }
}

void GFXAdapter_WII::UnlockVertexBuffer(QAN_VertexBuffer* buffer)
{
    if (!buffer)
        return;
    if (!buffer->m_bnoflush && buffer->mp_VertexBuffer)
        flushRange(static_cast<const u8*>(buffer->mp_VertexBuffer) + buffer->m_offset, buffer->m_lockedsize);
    // Only the size is reset; m_offset must survive because arrayStart reads it when the buffer is
    // bound.
    buffer->m_lockedsize = 0;
}

// The offset counts from the start of the buffer, not from the locked offset.
void GFXAdapter_WII::UnlockVertexBuffer(QAN_VertexBuffer* buffer, u32 offset, u32 size)
{
    if (!buffer)
        return;
    if (!buffer->m_bnoflush && buffer->mp_VertexBuffer)
        flushRange(static_cast<const u8*>(buffer->mp_VertexBuffer) + offset, size);
    buffer->m_lockedsize = 0;
}

void GFXAdapter_WII::createIndexBuffer(QAN_IndexBuffer* buffer)
{
    if (!buffer)
        return;
    buffer->mp_IndexBuffer = Memory::alignedMallocCategory(size_t(buffer->m_nIndices) * sizeof(u16),
                                                           gfxwii_buffers::Alignment, MemoryId::mId_IndexBuffer);
}

void GFXAdapter_WII::releaseIndexBuffer(QAN_IndexBuffer* buffer)
{
    if (!buffer)
        return;
    // A buffer made later at this address must never meet these lists.
    dropDisplayLists(buffer);
    Memory::alignedFree(buffer->mp_IndexBuffer);
    buffer->mp_IndexBuffer = nullptr;
}

void GFXAdapter_WII::UnlockIndexBuffer(QAN_IndexBuffer* buffer)
{
    // Nothing to write back (the CPU streams indices), but lists recorded
    // from the indices before this lock may no longer match them.
    if (buffer)
        dropDisplayLists(buffer);
}

void GFXAdapter_WII::LockIndexBuffer(QAN_IndexBuffer* buffer, void** data)
{
    if (buffer && data)
        *data = buffer->mp_IndexBuffer;
}

void GFXAdapter_WII::setVertexBuffer(QAN_VertexBuffer* buffer)
{
    // Duplication is decided here from the current texture configuration, so refraction has to be
    // selected before the buffer is bound.
    setVertexDesc(buffer, true, NeedDupUV());
    m_crtVertexBuffer = buffer;
}

void GFXAdapter_WII::setVertexDesc(QAN_VertexBuffer* buffer, bool index16, bool duplicateUV)
{
    using namespace gx;
    // Clearing first means that every early return below leaves no attribute enabled, rather than
    // those of the previous buffer.
    clearVertexDescriptors();
    if (!buffer || !buffer->mp_VertexBuffer)
        return;
    const gfxwii_buffers::IndexedLayout* layout = gfxwii_buffers::findLayout(u32(buffer->m_vertexFormat));
    if (!layout)
        return;
    const InputType input = index16 ? Input_Index16 : Input_Index8;
    u32 bytes = 0;
    const u8* base = gfxwii_buffers::arrayStart(buffer, bytes);
    if (!base)
        return;

    // The matrix index has no array: whoever streams the indices must also write it for each
    // vertex, ahead of the position index.
    if (layout->matrixIndex)
        setVertexDescriptor(Attribute_MatrixIndex, Input_Direct);
    setVertexDescriptor(Attribute_Position, input);
    // The gx:: prefix is required, since the unqualified name finds this class's own
    // setVertexFormat.
    gx::setVertexFormat(Attribute_Position, 3, Component_F32, 0);
    gfxwii_buffers::setArray(Attribute_Position, base, 0, layout->stride, bytes);
    if (layout->color)
    {
        setVertexDescriptor(Attribute_Color0, input);
        gfxwii_buffers::setArray(Attribute_Color0, base, layout->colorOffset, layout->stride, bytes);
    }
    if (layout->texture)
    {
        setVertexDescriptor(Attribute_TexCoord0, input);
        gx::setVertexFormat(Attribute_TexCoord0, 2, Component_F32, 0);
        gfxwii_buffers::setArray(Attribute_TexCoord0, base, layout->textureOffset, layout->stride, bytes);
        // Zero can mean "no second set" because offset 0 holds the position. A layout's own second
        // set takes precedence over duplication.
        if (layout->texture2Offset)
        {
            const Attribute second = Attribute(Attribute_TexCoord0 + 1);
            setVertexDescriptor(second, input);
            gx::setVertexFormat(second, 2, Component_F32, 0);
            gfxwii_buffers::setArray(second, base, layout->texture2Offset, layout->stride, bytes);
        }
        else if (duplicateUV)
        {
            const Attribute second = Attribute(Attribute_TexCoord0 + 1);
            setVertexDescriptor(second, input);
            gx::setVertexFormat(second, 2, Component_F32, 0);
            // Both coordinate attributes read the same array, so the vertices need no extra data.
            gfxwii_buffers::setArray(second, base, layout->textureOffset, layout->stride, bytes);
        }
    }
}

void GFXAdapter_WII::setVertexFormat(u32 format)
{
    using namespace gx;
    m_currentVertexFormat = int(format);
    clearVertexDescriptors();
    bool matrixIndex = false;
    bool color = true;
    bool texture = true;
    Tev_Type tev = TEV_TC;
    switch (format)
    {
    case 3:
        texture = false;
        tev = TEV_C;
        break;
    case 5:
        color = false;
        tev = TEV_T;
        break;
    case 0x4005:
        color = false;
        tev = TEV_TA;
        break;
    case 0x17: matrixIndex = true; break;
    case 7:
    case 0x8007:
    case 0x8187: break;
    // The format is already recorded and the descriptors are cleared, but setTev is not reached.
    default: return;
    }
    if (matrixIndex)
        setVertexDescriptor(Attribute_MatrixIndex, Input_Direct);
    // Immediate primitives are flat: x and y only.
    setVertexDescriptor(Attribute_Position, Input_Direct);
    gx::setVertexFormat(Attribute_Position, 2, Component_F32, 0);
    if (color)
        setVertexDescriptor(Attribute_Color0, Input_Direct);
    if (texture)
    {
        setVertexDescriptor(Attribute_TexCoord0, Input_Direct);
        gx::setVertexFormat(Attribute_TexCoord0, 2, Component_F32, 0);
        if (format == 0x8007)
        {
            const Attribute second = Attribute(Attribute_TexCoord0 + 1);
            setVertexDescriptor(second, Input_Direct);
            gx::setVertexFormat(second, 2, Component_F32, 0);
        }
    }
    setTev(tev);
}

} // namespace QAN
