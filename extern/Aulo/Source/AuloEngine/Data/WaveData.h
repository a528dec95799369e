#pragma once

#include "core/Types.h"

namespace aulo
{

// Any source of wave data: chunks found by their four-character name.
class WaveData
{
public:
    // The chunk's bytes, or null when it is absent or not loaded.
    virtual const u8* getChunkData(const char* name) const = 0;
    // The chunk's size, even when its bytes are not loaded; 0 when absent.
    virtual u32 getChunkSize(const char* name) const = 0;
    virtual ~WaveData() = default;
};

} // namespace aulo
