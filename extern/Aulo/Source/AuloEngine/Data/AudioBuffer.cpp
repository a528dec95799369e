/*
 * Stores the caller's pointer without copying any samples; both size fields start equal, and a
 * flagged buffer goes back through Memory::free.
 */
#include "AuloEngine/Data/AudioBuffer.h"

#include "AuloEngine/System/AuloMemory.h"

namespace aulo
{

AudioBuffer::AudioBuffer(Format format, void* buffer, u64 sampleSize, u64 nbChannels)
    : m_format(format)
    , m_buffer(buffer)
    , m_sampleSize(sampleSize)
    , m_memSampleSize(sampleSize)
    , m_nbChannels(nbChannels)
{
}

AudioBuffer::~AudioBuffer()
{
    if (m_freeBufferOnDelete)
        Memory::free(m_buffer);
}

} // namespace aulo
