/*
 * Presents generated 16-bit PCM as a stream. The constructor builds the format chunk once, the
 * chunk getters serve it, and pullData has the subclass fill the caller's buffer through
 * pullSourceBuffer.
 */
#include "AuloEngine/Sounds/PCMStreamSource.h"

#include "AuloEngine/Data/AudioBuffer.h"

#include <cstring>

namespace aulo
{

PCMStreamSource::PCMStreamSource(u32 nbChannels)
    : SoundStreamDataProvider(nbChannels)
{
    m_format.wFormatTag = formatPcm16;
    m_format.nChannels = static_cast<u16>(nbChannels);
    m_format.nSamplesPerSec = SAMPLE_RATE;
    m_format.nAvgBytesPerSec = nbChannels * SAMPLE_RATE * 2;
    m_format.nBlockAlign = static_cast<u16>(nbChannels * 2);
    m_format.wBitsPerSample = 16;
    m_format.cbSize = 0;
    writeWaveFormat(m_format, m_formatChunk);
}

// Only the first four characters count, and the blank after "fmt" is one of them. Other names give
// null, with size 0 from getChunkSize.
const u8* PCMStreamSource::getChunkData(const char* name) const
{
    return name && std::strncmp(name, "fmt ", 4) == 0 ? m_formatChunk : nullptr;
}

u32 PCMStreamSource::getChunkSize(const char* name) const
{
    return name && std::strncmp(name, "fmt ", 4) == 0 ? FORMAT_CHUNK_SIZE : 0;
}

u64 PCMStreamSource::pullData(void* buffer, u64 bytes)
{
    const u64 frame = frameBytes();
    if (!buffer || frame == 0)
        return 0;
    // Rounds down to whole frames: with 4-byte frames, 10 bytes ask for 2.
    const u64 samples = bytes / frame;
    AudioBuffer view(AudioBuffer::pcm16, buffer, samples, m_nbChannels);
    u64 written = pullSourceBuffer(view);
    // A source cannot hand over more than the buffer holds.
    if (written > samples * frame)
        written = samples * frame;
    m_currentSamplePosition += written / frame;
    return written;
}

} // namespace aulo
