#pragma once

#include "core/Types.h"

namespace QAN
{
struct QAN_VertexBuffer;

namespace gfxwii_buffers
{
// Where each attribute of a vertex record lies, by vertex format code.
struct IndexedLayout
{
    u32 format;
    u32 stride;
    bool matrixIndex;
    bool color;
    bool texture;
    u32 colorOffset;
    u32 textureOffset;
    // A second coordinate set (0: none).
    u32 texture2Offset = 0;
};

// The layout of a format the back end draws; null for any other.
const IndexedLayout* findLayout(u32 format);

// The first byte the arrays of `buffer` read and, in `bytes`, how many they
// may read from there; null (0 bytes) when it addresses nothing. A static
// buffer's arrays run to the end of its own memory; a dynamic one only
// borrows m_size bytes of the ring at its current offset.
const u8* arrayStart(const QAN_VertexBuffer* buffer, u32& bytes);

// Where the matrix-index word lies in the skinned-overlay record (0x17).
constexpr u32 BlendIndexOffset = 16;
} // namespace gfxwii_buffers
} // namespace QAN
