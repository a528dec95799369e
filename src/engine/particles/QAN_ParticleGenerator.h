#pragma once

#include "core/Types.h"

namespace QAN
{

// Particle generators come from one static pool of slots.
class QAN_ParticleGenerator
{
public:
    static constexpr u32 POOL_SIZE = 256;

    // Fills the pool with its free slots.
    static void initPool();
    static void freePool();
    static u32 getFreeSlotCount();
    // A free slot's index, or -1 when the pool is empty.
    static s32 takeSlot();
    static void releaseSlot(s32 slot);
};

} // namespace QAN
