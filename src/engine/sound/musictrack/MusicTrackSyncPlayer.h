#pragma once

// Voices to start from the audio callback when one music segment's stream
// reaches a sample position: the next segment of a cross-fade, or a sound
// timed to the end of the song. The main thread queues additions and removals
// through lock-free command rings; only the callback touches the list of
// voices waiting, so starting them needs neither a lock nor an allocation.

#include "core/Types.h"
#include "AuloEngine/System/AuloAtomic.h"
#include "AuloEngine/Utils/CircularCommandList.h"

namespace aulo
{
class SoundBase;
}

namespace QAN
{

// Told from the audio callback, just before its voice starts, that the
// synchronised start it waited for has come.
class MusicTrackSyncStartClient
{
public:
    virtual void syncStartFromCallback() = 0;

protected:
    ~MusicTrackSyncStartClient() = default;
};

class MusicTrackSyncPlayer
{
public:
    // Ring sizes; one entry of the play list stays free, so at most 15 voices wait.
    static constexpr u32 COMMAND_COUNT = 16;
    static constexpr u32 MAX_VOICES = COMMAND_COUNT - 1;

    struct VoiceInfo
    {
        aulo::SoundBase* m_voiceBase = nullptr;
        u32 m_samplePosition48kHz = 0;
    };

    MusicTrackSyncPlayer();
    MusicTrackSyncPlayer(const MusicTrackSyncPlayer&) = delete;
    MusicTrackSyncPlayer& operator=(const MusicTrackSyncPlayer&) = delete;

    // Main thread. Marks the voice as waiting for its synchronised start (with
    // `client`, which may be null) and queues it to start once the stream
    // reaches `samplePosition48kHz`. False, with the voice left unmarked, when
    // 15 voices already wait or the queue is full: a voice marked but never
    // queued would count as playing forever.
    bool registerForPlay(aulo::SoundBase* voice, u32 samplePosition48kHz, MusicTrackSyncStartClient* client);
    // Main thread. Takes a voice out of the waiting list (it stays marked:
    // the caller clears the mark with the voice).
    void unregisterForPlay(aulo::SoundBase* voice);

    // Audio callback, with the stream's position in 48 kHz samples.
    void update(u64 samplePosition48kHz);

    // Voices registered and neither started nor removed yet.
    u32 getWaitingCount() const { return static_cast<u32>(m_reserved.get()); }

private:
    bool reserve();
    void unreserve();

    aulo::CircularCommandList<VoiceInfo> m_voicesToAdd;
    aulo::CircularCommandList<VoiceInfo> m_voicesToRemove;
    VoiceInfo m_voiceToPlayArray[COMMAND_COUNT];
    u32 m_nbElementsToPlay = 0;
    // Counted by the main thread on registering, back by the callback.
    aulo::Atomic m_reserved{0};
};

} // namespace QAN
