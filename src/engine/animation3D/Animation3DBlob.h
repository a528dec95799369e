#pragma once

#include "core/Types.h"

namespace QAN
{

class ArchiveMemory;

// An opaque pose or skeleton blob of the 3D formats: its bytes kept exactly,
// in one 16-byte-aligned block, with big-endian access to header words. The
// blob's contents beyond the header words read here are never interpreted.
class Animation3DBlob
{
public:
    Animation3DBlob() = default;
    ~Animation3DBlob() { reset(); }
    Animation3DBlob(const Animation3DBlob&) = delete;
    Animation3DBlob& operator=(const Animation3DBlob&) = delete;

    // The u32 size word, then that many bytes when it is not 0. Reading
    // checks the size against the bytes left before allocating; false (blob
    // empty) on short or refused data.
    bool serialize(ArchiveMemory& archive, u32 category);
    // A copy of `size` bytes (0 empties); false when the block is refused.
    bool assign(const u8* data, u32 size, u32 category);
    void reset();

    bool empty() const { return m_data == nullptr; }
    u32 size() const { return m_size; }
    const u8* data() const { return m_data; }
    // The big-endian u16 at `offset`, 0 when the blob is too short for it.
    u16 readU16BE(u32 offset) const;

private:
    u8* m_data = nullptr;
    u32 m_size = 0;
};

// Header words of the pose blob of a clip: only these are read.
struct AnimPoseBlobHeader
{
    static constexpr u32 SizeHeaderOffset = 12;
    static constexpr u32 NumJointsOffset = 14;
    static constexpr u32 HeaderBytes = 112;
};

// Header words of the skeleton blob: only the joint count is read.
struct SkeletonBlobHeader
{
    static constexpr u32 NumJointsOffset = 16;
    static constexpr u32 HeaderBytes = 64;
};

} // namespace QAN
