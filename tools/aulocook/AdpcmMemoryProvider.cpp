/*
 * Serves a queue of parsed containers as one byte stream at a time. add() queues a container only
 * once its data chunk and each channel's ADPCM header are in hand. pullData() copies from the
 * current source and advances the position that the size and position queries also read. Running
 * out of bytes does not switch sources: the caller does that with setNextStreamNow().
 */
#include "AdpcmMemoryProvider.h"

#include "MemoryStream.h"

#include <algorithm>
#include <cstring>

namespace aulocook
{

bool AdpcmMemoryProvider::add(const std::vector<uint8_t>& cooked)
{
    MemoryStream stream(cooked);
    Source source;
    source.wave = std::make_unique<aulo::BinWaveData>(aulo::MemoryBlock::standard);
    if (!source.wave->read(stream))
        return false;
    const char* dataName = m_nbChannels == 2 ? "datS" : "datL";
    source.data = source.wave->getChunkData(dataName);
    source.size = source.wave->getChunkSize(dataName);
    if (!source.data)
        return false;
    for (u32 c = 0; c < m_nbChannels; ++c)
    {
        const char* name = c ? "dspR" : "dspL";
        if (!aulo::readDspAdpcm(source.wave->getChunkData(name), source.wave->getChunkSize(name), source.headers[c]))
            return false;
    }
    // The raw data pointer survives this move because the wave sits behind a unique_ptr and keeps
    // its address.
    m_sources.push_back(std::move(source));
    return true;
}

u64 AdpcmMemoryProvider::pullData(void* buffer, u64 bytes)
{
    if (m_stalled || m_sources.empty())
        return 0;
    const Source& s = m_sources[m_current];
    const u64 n = std::min(bytes, s.size - m_position);
    std::memcpy(buffer, s.data + m_position, size_t(n));
    m_position += n;
    return n;
}

u64 AdpcmMemoryProvider::getRemainingByteSize() const
{
    return m_sources.empty() ? 0 : m_sources[m_current].size - m_position;
}

u64 AdpcmMemoryProvider::getEntireByteSize() const { return m_sources.empty() ? 0 : m_sources[m_current].size; }

// An ADPCM frame is 8 bytes for 14 samples per channel: 64 stereo bytes give 64 / 16 * 14 = 56.
// Dividing first drops a partial frame.
u64 AdpcmMemoryProvider::getEntireSampleSize() const { return getEntireByteSize() / (8 * m_nbChannels) * 14; }

u64 AdpcmMemoryProvider::getCurrentSamplePosition() const { return m_position / (8 * m_nbChannels) * 14; }

void AdpcmMemoryProvider::setNextStreamNow()
{
    if (m_current + 1 < m_sources.size())
    {
        ++m_current;
        m_position = 0;
    }
}

const aulo::DSPADPCM* AdpcmMemoryProvider::getDspadpcm(u32 channel) const
{
    return channel < m_nbChannels && !m_sources.empty() ? &m_sources[m_current].headers[channel] : nullptr;
}

} // namespace aulocook
