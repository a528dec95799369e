/*
 * Keeps the list of an actor's playing sounds and hands out the handles that name them. playSound
 * adds an entry, setSoundPos and findPlaying look it up by handle, and stopSound removes it; until
 * then keepAlive holds the actor.
 */
#include "engine/sound/SoundComponent.h"

namespace QAN
{

void SoundComponent::getSoundNames(vector<StringID>& out) const
{
    for (const StringID& name : m_soundNames)
        out.push_back(name);
}

SoundHandle SoundComponent::playSound(const StringID& name, u32, const SoundDescriptor_Template*, const StringID&,
                                      int, u32 device)
{
    if (device == 0 || m_soundNames.find(name) < 0)
        return InvalidSoundHandle;
    PlayingSound sound;
    sound.m_handle = m_nextHandle++;
    // The counter wraps past the invalid value, so no playing sound is given it.
    if (m_nextHandle == InvalidSoundHandle)
        m_nextHandle = 0;
    sound.m_name = name;
    sound.m_device = device;
    m_playing.push_back(sound);
    return sound.m_handle;
}

void SoundComponent::stopSound(SoundHandle& handle, int)
{
    for (u32 i = 0; i < m_playing.size(); ++i)
        if (m_playing[i].m_handle == handle)
        {
            m_playing.removeAt(i);
            break;
        }
    // Cleared even when no entry matched, so stopping twice is harmless.
    handle = InvalidSoundHandle;
}

void SoundComponent::setSoundPos(SoundHandle handle, const Vec3d& pos)
{
    for (PlayingSound& sound : m_playing)
        if (sound.m_handle == handle)
            sound.m_pos = pos;
}

const SoundComponent::PlayingSound* SoundComponent::findPlaying(SoundHandle handle) const
{
    // The pointer leads into the vector, so use it before the next playSound or stopSound.
    for (const PlayingSound& sound : m_playing)
        if (sound.m_handle == handle)
            return &sound;
    return nullptr;
}

} // namespace QAN
