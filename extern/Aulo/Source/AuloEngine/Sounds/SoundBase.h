#pragma once

// The platform-independent side of a sound: a routing child with output
// devices and a slot for a start synchronised to the music's beat. The
// console voices implement the playing.

#include "AuloEngine/Routing/RoutingChild.h"
#include "AuloEngine/System/AuloAtomic.h"

namespace aulo
{

class WaveData;
class SoundParams;

class SoundBase : public RoutingChild
{
public:
    enum OutDevice : u32
    {
        classicSpeakers = 1,
        remote0 = 4,
        remote1 = 8,
        remote2 = 16,
        remote3 = 32,
    };
    static constexpr u32 ms_allOutDevices = classicSpeakers | remote0 | remote1 | remote2 | remote3;

    SoundBase() = default;

    virtual bool createVoice(const WaveData& wave, const SoundParams& params) = 0;
    virtual void destroyVoice() = 0;
    virtual bool isVoiceDestroyed() const { return true; }
    virtual void start() = 0;
    // The voice may start at once when already inside the audio callback.
    virtual void startFromAudioCallback() { start(); }
    virtual void stopFromAudioCallback() { stop(); }
    virtual void stop() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // A sound waiting for its synchronised start counts as playing, so that
    // its owner does not take it for finished and release it.
    virtual bool isPlaying() const { return getIsPendingSyncStart() || isVoicePlaying(); }
    virtual void setPan(f32 pan) = 0;
    virtual void reinitVolAndPans() = 0;
    virtual void setUseOnlyCenterSpeaker(bool only) { m_useOnlyCenterSpeaker = only; }

    // The client data first, then the flag: whoever sees the flag sees the data.
    void setPendingSyncStart(void* clientData)
    {
        m_pendingSyncStartClientData.set(clientData);
        m_isPendingSyncStart.set(1);
    }
    bool getIsPendingSyncStart() const { return m_isPendingSyncStart.get() != 0; }
    void* getPendingSyncStartClientData() const { return m_pendingSyncStartClientData.get(); }
    void resetPendingSyncStart()
    {
        m_isPendingSyncStart.set(0);
        m_pendingSyncStartClientData.set(nullptr);
    }

    // Remote speakers 0 to 3; any other number has none.
    bool playOnWiimote(u32 remote) const { return remote < 4 && (getOutDevices() & (remote0 << remote)) != 0; }
    bool playOnClassicSpeakers() const { return (getOutDevices() & classicSpeakers) != 0; }
    u32 getOutDevices() const { return u32(m_outDevices.get()); }
    void setOutDevices(u32 devices) { m_outDevices.set(int(devices)); }
    bool getUseOnlyCenterSpeaker() const { return m_useOnlyCenterSpeaker; }

protected:
    virtual bool isVoicePlaying() const = 0;

    // Set by the game's thread, read by the audio callback when it routes
    // the voice (a voice's devices may be set after its creation is queued).
    Atomic m_outDevices{int(ms_allOutDevices)};
    Atomic m_isPendingSyncStart{0};
    AtomicPointer m_pendingSyncStartClientData{nullptr};
    bool m_useOnlyCenterSpeaker = false;
};

} // namespace aulo
