#pragma once

// The library-wide part of the engine: the aux manager and the stream-buffer
// sizes the streaming classes ask for.

#include "core/Types.h"

namespace aulo
{

class AuxManager;

class EngineBase
{
public:
    // Stream data kinds of getStreamBufferSize.
    enum StreamKind : u32
    {
        kindPcm16 = 1,
        kindDspAdpcm = 2,
    };

    EngineBase();
    virtual ~EngineBase();
    EngineBase(const EngineBase&) = delete;
    EngineBase& operator=(const EngineBase&) = delete;

    // Bytes of one stream buffer of `durations` seconds for `channels`
    // channels, rounded up to a multiple of 256; 0 for an unknown kind.
    u32 getStreamBufferSize(u32 kind, u32 channels) const;
    // Per channel; the argument is not used (each channel has its own buffer).
    u32 getPCMStreamBufferSize(u32 channels) const;
    void setStreamBufferSizeDuration(f32 seconds) { m_streamBufferSizeDuration = seconds; }
    void setPCMStreamBufferSizeDuration(f32 seconds) { m_pcmStreamBufferSizeDuration = seconds; }
    f32 getStreamBufferSizeDuration() const { return m_streamBufferSizeDuration; }
    f32 getPCMStreamBufferSizeDuration() const { return m_pcmStreamBufferSizeDuration; }

    // A manager of `count` aux slots; an existing one is destroyed first.
    void createAuxManager(u32 count);
    void destroyAuxManager();
    AuxManager* getAuxManager() const { return m_auxManager; }

protected:
    AuxManager* m_auxManager = nullptr;
    f32 m_streamBufferSizeDuration = 0.0f;
    f32 m_pcmStreamBufferSizeDuration = 0.0f;
};

} // namespace aulo
