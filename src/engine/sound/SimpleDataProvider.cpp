#include "engine/sound/SimpleDataProvider.h"

#include "AuloEngine/Data/RiffChunkManager.h"
#include "AuloEngine/Engine/Engine.h"
#include "AuloEngine/Engine/StreamingThread.h"
#include "AuloEngine/Engine/EngineBase.h"
#include "core/file/Path.h"

namespace QAN
{

SimpleDataProvider::SimpleDataProvider()
    : aulo::AdpcmSoundStreamDataProvider(0)
    , m_header(aulo::MemoryBlock::standard)
{
}

SimpleDataProvider::~SimpleDataProvider() { close(); }

bool SimpleDataProvider::open(const Path& path, aulo::StreamingThread* thread, u64 prefetchBytes)
{
    close();
    if (openInternal(path, thread, prefetchBytes))
        return true;
    close();
    return false;
}

bool SimpleDataProvider::openInternal(const Path& path, aulo::StreamingThread* thread, u64 prefetchBytes)
{
    aulo::Engine* engine = aulo::Engine::singleton();
    if (!engine || !thread || !m_file.open(path) || !m_header.readOnlyHeader(m_file))
        return false;
    const aulo::BinWaveData::Header* header = m_header.getHeader();
    aulo::tWAVEFORMATEX format{};
    if (!header || (header->m_binFlags & 1u) == 0 || !m_header.getFormat(format) ||
        format.wFormatTag != aulo::WaveData::formatDspAdpcm || format.nChannels < 1 || format.nChannels > 2)
        return false;
    const u32 channels = format.nChannels;
    const char* dspNames[2] = {"dspL", "dspR"};
    for (u32 c = 0; c < channels; ++c)
        if (!aulo::readDspAdpcm(m_header.getChunkData(dspNames[c]), m_header.getChunkSize(dspNames[c]), m_dsp[c]))
            return false;

    // The samples stay in the file: only where they lie is checked.
    const bool interleaved = channels == 2;
    aulo::BinWaveData::BinChunk data{};
    if (!m_header.getBinChunk(aulo::RiffChunkManager::getTypeIdFromName(interleaved ? "datS" : "datL"), data) ||
        u64(data.m_offset) + data.m_size > m_header.getStreamSize())
        return false;
    m_dataSize = data.m_size;
    m_sampleCount = m_dataSize * 14 / (interleaved ? 16 : 8);
    m_nbChannels = channels;
    m_data.set(&m_file, data.m_offset, data.m_size);

    const u64 prefetch = prefetchBytes < m_dataSize ? prefetchBytes : m_dataSize;
    if (prefetch)
    {
        if (!m_prefetch.allocateBuffer(prefetch, aulo::MemoryBlock::standard, aulo::Memory::streamBuffers) ||
            m_data.stream(m_prefetch.getBuffer(), prefetch) != prefetch)
            return false;
    }
    if (!m_streamer.allocateBuffers(engine->getStreamBufferSize(aulo::EngineBase::kindDspAdpcm, channels)))
        return false;
    m_streamer.setStreamingThread(thread);
    m_streamer.setStreamData(prefetch ? m_prefetch.getBuffer() : nullptr, prefetch, &m_data, nullptr);
    m_open = true;
    resetState();
    return true;
}

void SimpleDataProvider::close()
{
    // Requests in flight end only while the streaming thread runs.
    aulo::StreamingThread* thread = m_streamer.getStreamingThread();
    if (thread && thread->isRunning())
    {
        m_streamer.close();
        m_streamer.reinit();
    }
    m_streamer.freeBuffers();
    m_prefetch.freeBuffer();
    m_file.close();
    m_data.set(nullptr, 0, 0);
    m_dataSize = 0;
    m_sampleCount = 0;
    m_nbChannels = 0;
    m_open = false;
}

void SimpleDataProvider::update(bool)
{
    if (m_open)
        m_streamer.update(true);
}

u64 SimpleDataProvider::pullData(void* buffer, u64 bytes) { return m_open ? m_streamer.stream(buffer, bytes) : 0; }

u64 SimpleDataProvider::getRemainingByteSize() const
{
    const u64 position = m_streamer.getCurrentPos();
    return position < m_dataSize ? m_dataSize - position : 0;
}

u64 SimpleDataProvider::getCurrentSamplePosition() const
{
    // 14 samples in every 8 bytes of each channel.
    return m_nbChannels ? m_streamer.getCurrentPos() * 14 / (8 * u64(m_nbChannels)) : 0;
}

const aulo::DSPADPCM* SimpleDataProvider::getDspadpcm(u32 channel) const
{
    return m_open && channel < m_nbChannels ? &m_dsp[channel] : nullptr;
}

} // namespace QAN
