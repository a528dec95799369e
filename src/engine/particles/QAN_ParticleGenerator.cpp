#include "engine/particles/QAN_ParticleGenerator.h"

namespace QAN
{

namespace
{
s32 s_freeSlots[QAN_ParticleGenerator::POOL_SIZE];
bool s_used[QAN_ParticleGenerator::POOL_SIZE];
u32 s_freeCount = 0;
} // namespace

void QAN_ParticleGenerator::initPool()
{
    for (u32 i = 0; i < POOL_SIZE; ++i)
    {
        s_freeSlots[i] = s32(POOL_SIZE - 1 - i);
        s_used[i] = false;
    }
    s_freeCount = POOL_SIZE;
}

void QAN_ParticleGenerator::freePool()
{
    s_freeCount = 0;
}

u32 QAN_ParticleGenerator::getFreeSlotCount()
{
    return s_freeCount;
}

s32 QAN_ParticleGenerator::takeSlot()
{
    if (s_freeCount == 0)
        return -1;
    s32 slot = s_freeSlots[--s_freeCount];
    s_used[slot] = true;
    return slot;
}

void QAN_ParticleGenerator::releaseSlot(s32 slot)
{
    // A slot outside the pool or already free is ignored, so a double release
    // cannot hand one slot out twice.
    if (slot < 0 || u32(slot) >= POOL_SIZE || !s_used[slot])
        return;
    s_used[slot] = false;
    s_freeSlots[s_freeCount++] = slot;
}

} // namespace QAN
