#include "gameplay/Components/FX/FXControllerComponent.h"

namespace QAN
{

void FXControllerComponent::playFX(const StringID& name)
{
    if (!isPlaying(name))
        m_playing.push_back(name);
}

void FXControllerComponent::stopFXFromName(const StringID& name, int killParticles)
{
    const s32 playing = m_playing.find(name);
    const s32 dying = m_dying.find(name);
    if (playing >= 0)
        m_playing.removeAt(u32(playing));
    if (killParticles)
    {
        // A kill also ends the particles of an earlier soft stop.
        if (dying >= 0)
            m_dying.removeAt(u32(dying));
        if (playing >= 0 || dying >= 0)
            ++m_killedStops;
        return;
    }
    if (playing < 0)
        return;
    if (dying < 0)
        m_dying.push_back(name);
    ++m_softStops;
}

} // namespace QAN
