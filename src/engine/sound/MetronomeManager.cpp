#include "engine/sound/MetronomeManager.h"

namespace QAN
{

void MetronomeManager::update(f32 dt, MetronomeType type)
{
    if (type < METRONOME_TYPE_COUNT && !m_metronomes[type].paused)
        m_metronomes[type].time += dt;
}

bool MetronomeManager::isPaused(MetronomeType type) const
{
    return type < METRONOME_TYPE_COUNT && m_metronomes[type].paused != 0;
}

void MetronomeManager::pause(MetronomeType type)
{
    if (type < METRONOME_TYPE_COUNT)
        m_metronomes[type].paused = 1;
}

void MetronomeManager::resume(MetronomeType type)
{
    if (type < METRONOME_TYPE_COUNT)
        m_metronomes[type].paused = 0;
}

f64 MetronomeManager::getTime(MetronomeType type) const
{
    return type < METRONOME_TYPE_COUNT ? m_metronomes[type].time : 0.0;
}

} // namespace QAN
