#pragma once

#include "core/Types.h"

namespace QAN
{

// Label of a buffer's user, for statistics and debugging.
enum dbEnumType : s32
{
    VB_T_NOTDEFINED = 0,
    VB_T_PARTICLE = 1,
    VB_T_FRIEZEANIM = 2,
    VB_T_FRIEZESTATIC = 3,
    VB_T_ANIMFRIZE = 4,
    VB_T_FONT = 5,
    VB_T_MESH = 6,
    VB_T_MESH3D = 7,
    VB_T_ICONS = 8,
    VB_T_INTERNAL = 9,
    VB_T_FRIEZEOVERLAY = 10,
};

// A vertex buffer as the renderer knows it; the device memory behind it is
// the graphics adapter's. A dynamic buffer owns no memory: each lock takes a
// range of the frame's ring buffer.
class QAN_VertexBuffer
{
public:
    QAN_VertexBuffer() = default;
    ~QAN_VertexBuffer();
    QAN_VertexBuffer(const QAN_VertexBuffer&) = delete;
    QAN_VertexBuffer& operator=(const QAN_VertexBuffer&) = delete;

    // Gives the device memory back, if any.
    void release();
    void Lock(void** data);
    void Unlock();

    int m_vertexFormat = 0;
    u32 m_nVertex = 0;
    u32 m_structVertexSize = 0;
    // Device memory; null for none.
    void* mp_VertexBuffer = nullptr;
    u32 m_Id = 0;
    // Start of a dynamic buffer's current range inside the ring.
    u32 m_offset = 0;
    u32 m_size = 0;
    u32 m_nbInstance = 0;
    u32 m_lockedsize = 0;
    int m_bnoflush = 0;
    // Bytes the writer sent through the write-gather pipe.
    u32 m_wgpWrite = 0;
    dbEnumType m_debugType = VB_T_NOTDEFINED;
    u8* m_pLockedData = nullptr;
    int mb_dynamic = 0;
};

class QAN_IndexBuffer
{
public:
    QAN_IndexBuffer() = default;
    QAN_IndexBuffer(const QAN_IndexBuffer&) = delete;
    QAN_IndexBuffer& operator=(const QAN_IndexBuffer&) = delete;

    void Lock(void** data);
    void Unlock();

    u32 m_nIndices = 0;
    void* mp_IndexBuffer = nullptr;
    int mb_dynamic = 0;
};

} // namespace QAN
