#pragma once

#include "engine/AdaptersInterfaces/SoundAdapter.h"

namespace QAN
{

// The console's sound adapter: the voice library on its work memory, the
// audio engine's frame callback, the compressor off.
class SoundAdapter_WII : public SoundAdapter
{
public:
    // The voice library's work memory, taken from the second bank.
    static constexpr u32 AX_BUFFER_SIZE = 0x11700;
    static constexpr u32 VOICE_COUNT = 96;

    SoundAdapter_WII();
    ~SoundAdapter_WII() override;

    bool init(int audioVideoCapture) override;
    bool isSoundReady() const override { return true; }
    // The voice library down: reverbs, callbacks, work memory.
    void destroy() override;
    f32 getSoundDuration(const Sound*) override { return 0.0f; }

    bool hasAxBuffer() const { return m_axBuffer != nullptr; }

private:
    bool initInternal();

    void* m_axBuffer = nullptr;
};

} // namespace QAN
