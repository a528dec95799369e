#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"

namespace QAN
{

// The microphone adapter. Without a microphone it starts and answers as one
// with nothing plugged in.
class MicAdapter : public TemplateSingleton<MicAdapter>
{
public:
    // Every microphone at once.
    static constexpr s32 ALL_MICS = -1;

    MicAdapter() = default;
    ~MicAdapter() override = default;

    virtual void init() { m_initialised = 1; }
    virtual void destroy() { m_initialised = 0; }
    virtual void fastDestroy() { m_initialised = 0; }
    virtual u32 getConnectedCount() const { return 0; }
    bool isInitialised() const { return m_initialised != 0; }

    // Silences a microphone (or all); the sound manager does so while the
    // game is paused.
    virtual void mute(s32 mic)
    {
        if (mic == ALL_MICS)
            ++m_muteAllCount;
    }
    virtual void unmute(s32 mic)
    {
        if (mic == ALL_MICS)
            ++m_unmuteAllCount;
    }
    virtual void setVolume(f32 /*level*/, s32 /*mic*/) {}
    virtual void setVolumeRelative(f32 /*delta*/, s32 /*mic*/) {}
    virtual f32 getVolume(s32 /*mic*/) const { return 0.f; }
    virtual u32 getMaxMicCount() const { return 0; }
    // Microphones started and delivering samples.
    virtual u32 getActiveMicCount() const { return 0; }
    // The singing gathered since the last call, at getSamplingRate() / 3
    // (16 kHz) in the machine's byte order; `count` takes the number of
    // samples. Valid until the next call but one; null without buffers.
    virtual s16* getKaraokeBuffer(s32& count)
    {
        count = 0;
        return nullptr;
    }
    // Samples gathered so far, before the reduction to 16 kHz.
    virtual u32 getKaraokeBufferSize() const { return 0; }
    virtual u32 getSamplingRate() const { return 0; }
    virtual u32 getBytesPerSample() const { return 0; }

    u32 getMuteAllCount() const { return m_muteAllCount; }
    u32 getUnmuteAllCount() const { return m_unmuteAllCount; }

private:
    int m_initialised = 0;
    u32 m_muteAllCount = 0;
    u32 m_unmuteAllCount = 0;
};

} // namespace QAN
