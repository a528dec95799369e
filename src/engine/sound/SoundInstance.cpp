#include "engine/sound/SoundInstance.h"

#include "engine/sound/LimitManager.h"

namespace QAN
{

void BaseInstance::unregisterFromLimiters()
{
    // Cleared before the removal: a limiter never sees a half-registered instance.
    InstanceLimiter* category = m_categoryLimiter;
    InstanceLimiter* owner = m_limiter;
    m_categoryLimiter = nullptr;
    m_limiter = nullptr;
    if (category)
        category->removeInstance(this);
    if (owner)
        owner->removeInstance(this);
}

InstanceManager::InstanceManager(u32 capacity)
{
    m_slots.resize(capacity);
}

SoundHandle InstanceManager::acquireInstance()
{
    for (u32 i = 0; i < m_slots.size(); ++i)
    {
        Slot& slot = m_slots[i];
        if (slot.m_used)
            continue;
        slot.m_used = true;
        slot.m_instance = SoundInstance();
        return (u32(slot.m_generation) << 16) | i;
    }
    return InvalidSoundHandle;
}

void InstanceManager::releaseInstance(SoundHandle handle)
{
    if (!getInstance(handle))
        return;
    Slot& slot = m_slots[handle & 0xFFFFu];
    slot.m_used = false;
    ++slot.m_generation;
}

SoundInstance* InstanceManager::getInstance(SoundHandle handle)
{
    const u32 index = handle & 0xFFFFu;
    if (handle == InvalidSoundHandle || index >= m_slots.size())
        return nullptr;
    Slot& slot = m_slots[index];
    if (!slot.m_used || slot.m_generation != (handle >> 16))
        return nullptr;
    return &slot.m_instance;
}

} // namespace QAN
