#include "engine/vexo/VexoConsumerManager.h"

#include "engine/vexo/VexoConsumer.h"

namespace QAN
{

VexoConsumerManager::VexoConsumerManager(VexoOutputTargetManager* outputTargets)
    : m_outputTargets(outputTargets)
{
}

s32 VexoConsumerManager::find(StringID channel, const VexoConsumer* consumer) const
{
    for (u32 index = 0; index < m_entries.size(); ++index)
        if (m_entries[index].m_channel == channel && m_entries[index].m_consumer == consumer)
            return static_cast<s32>(index);
    return -1;
}

void VexoConsumerManager::registerConsumer(StringID channel, VexoConsumer* consumer)
{
    if (!consumer || find(channel, consumer) >= 0)
        return;
    Entry entry;
    entry.m_channel = channel;
    entry.m_consumer = consumer;
    m_entries.push_back(entry);
}

void VexoConsumerManager::unregisterConsumer(StringID channel, VexoConsumer* consumer)
{
    const s32 index = find(channel, consumer);
    if (index >= 0)
        m_entries.removeAt(static_cast<u32>(index));
}

void VexoConsumerManager::activateConsumer(StringID channel, VexoConsumer* consumer)
{
    const s32 index = find(channel, consumer);
    if (index >= 0)
        m_entries[static_cast<u32>(index)].m_active = true;
}

void VexoConsumerManager::deactivateConsumer(StringID channel, VexoConsumer* consumer)
{
    const s32 index = find(channel, consumer);
    if (index >= 0)
        m_entries[static_cast<u32>(index)].m_active = false;
}

// Each registered consumer hears its decoder's notices (bind, unbind,
// answers) once per frame; a consumer on two channels hears them once.
void VexoConsumerManager::update(f32)
{
    for (u32 index = 0; index < m_entries.size(); ++index)
    {
        VexoConsumer* consumer = m_entries[index].m_consumer;
        bool seen = false;
        for (u32 before = 0; before < index && !seen; ++before)
            seen = m_entries[before].m_consumer == consumer;
        if (!seen)
            consumer->update();
    }
}

void VexoConsumerManager::render() {}

u32 VexoConsumerManager::getConsumerCount(StringID channel) const
{
    u32 count = 0;
    for (const Entry& entry : m_entries)
        if (entry.m_channel == channel)
            ++count;
    return count;
}

bool VexoConsumerManager::isActive(StringID channel, const VexoConsumer* consumer) const
{
    const s32 index = find(channel, consumer);
    return index >= 0 && m_entries[static_cast<u32>(index)].m_active;
}

} // namespace QAN
