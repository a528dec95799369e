#pragma once

#include "core/container/vector.h"
#include "core/math/vec3d.h"
#include "core/strings/StringID.h"
#include "engine/actors/ActorComponent.h"
#include "engine/sound/SoundInstance.h"

namespace QAN
{

class SoundDescriptor_Template;

// An actor's named sounds. What tapes reach for now: the names of its sound
// descriptors, playing one of them on a device, placing and stopping it, and
// whether something still plays (the actor is kept for it). Mixing and
// streaming belong to the sound manager.
class SoundComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(SoundComponent, ActorComponent)

public:
    struct PlayingSound
    {
        SoundHandle m_handle = InvalidSoundHandle;
        StringID m_name;
        u32 m_device = 0;
        Vec3d m_pos = Vec3d(0.0f, 0.0f, 0.0f);
    };

    // The descriptor names, in order.
    void getSoundNames(vector<StringID>& out) const;
    // InvalidSoundHandle when no descriptor has that name or no device is
    // given.
    SoundHandle playSound(const StringID& name, u32 flags, const SoundDescriptor_Template* descriptor,
                          const StringID& instanceId, int count, u32 device);
    // The handle becomes invalid.
    void stopSound(SoundHandle& handle, int immediate);
    void setSoundPos(SoundHandle handle, const Vec3d& pos);
    // Null when that handle does not play.
    const PlayingSound* findPlaying(SoundHandle handle) const;
    bool keepAlive() const override { return !m_playing.empty(); }

    vector<StringID> m_soundNames;
    vector<PlayingSound> m_playing;
    SoundHandle m_nextHandle = 0;
};

} // namespace QAN
