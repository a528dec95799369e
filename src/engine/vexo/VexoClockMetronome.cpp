/*
 * Turns a beat into video time and publishes it in one relaxed atomic, which suffices because
 * getTime() reads nothing else with it.
 */
#include "engine/vexo/VexoClockMetronome.h"

#include "engine/musicband/Conductor.h"
#include "engine/sound/musictrack/MusicTrackData.h"

namespace QAN
{

void VexoClockMetronome::update(f32 beat)
{
    if (!m_conductor)
    {
        m_time.store(beat, std::memory_order_relaxed);
        return;
    }
    if (const MusicTrackData* data = m_conductor->getSceneData<MusicTrackData>(m_uid))
        m_time.store(data->m_structure.convertBeatToVideoTime(beat), std::memory_order_relaxed);
}

} // namespace QAN
