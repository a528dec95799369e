#pragma once

#include "core/container/vector.h"
#include "core/strings/StringID.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

// Starts and stops its actor's named effects. What tapes reach for now: the
// effects playing, those stopped whose particles still live out their life,
// and how often a stop killed particles rather than letting them die out.
class FXControllerComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(FXControllerComponent, ActorComponent)

public:
    // Starts the effect; one already playing is started again.
    void playFX(const StringID& name);
    // Stops every instance of the named effect; its live particles vanish
    // at once with `killParticles`, else they live out their life.
    void stopFXFromName(const StringID& name, int killParticles);
    bool isPlaying(const StringID& name) const { return m_playing.find(name) >= 0; }
    // Stopped without a kill, its particles not yet gone.
    bool isDying(const StringID& name) const { return m_dying.find(name) >= 0; }

    vector<StringID> m_playing;
    vector<StringID> m_dying;
    u32 m_killedStops = 0;
    u32 m_softStops = 0;
};

} // namespace QAN
