#pragma once

#include "core/Types.h"

namespace QAN
{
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

// Where the matrix-index word lies in the skinned-overlay record (0x17).
constexpr u32 BlendIndexOffset = 16;
} // namespace gfxwii_buffers
} // namespace QAN
