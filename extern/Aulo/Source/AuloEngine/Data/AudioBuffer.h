#pragma once

// Plain sample memory handed between the library and its clients. It frees
// its buffer only when told it owns it, so a view over someone else's
// samples never frees them.

#include "core/Types.h"

namespace aulo
{

class AudioBuffer
{
public:
    enum Format : u32
    {
        pcm16 = 1,
        float32 = 2,
    };

    AudioBuffer(Format format, void* buffer, u64 sampleSize, u64 nbChannels);
    ~AudioBuffer();
    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;

    Format m_format;
    void* m_buffer;
    u64 m_sampleSize;
    u64 m_memSampleSize;
    u64 m_nbChannels;
    // Set by a client that hands over a buffer from aulo::Memory::malloc.
    bool m_freeBufferOnDelete = false;
};

} // namespace aulo
