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
    u32 getMuteAllCount() const { return m_muteAllCount; }
    u32 getUnmuteAllCount() const { return m_unmuteAllCount; }

private:
    int m_initialised = 0;
    u32 m_muteAllCount = 0;
    u32 m_unmuteAllCount = 0;
};

} // namespace QAN
