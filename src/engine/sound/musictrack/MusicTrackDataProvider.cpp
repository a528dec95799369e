/*
 * Serves one stretch of a track file's ADPCM data to a voice, from a start position to the end of
 * the data chunk. init checks the file and fixes the start byte; update, called each frame, waits
 * for a prefetch to load, then seeks the streamer just past it and lets it read; pullData copies
 * the prefetch first and goes on from the streamer. m_offsetInPrefetch and m_seeked carry the
 * state between them. Taking it down goes in two steps: discard closes the stream, and reinit
 * follows once canReinit is true.
 */
#include "engine/sound/musictrack/MusicTrackDataProvider.h"

#include "AuloEngine/Data/BinWaveData.h"
#include "AuloEngine/Data/RiffChunkManager.h"
#include "AuloEngine/Engine/StreamingThread.h"
#include "engine/sound/musictrack/MusicTrackPrefetch.h"
#include "engine/sound/musictrack/MusicTrackResource.h"

#include <cstring>

namespace QAN
{

MusicTrackDataProvider::MusicTrackDataProvider(u32 nbChannels)
    : aulo::AdpcmSoundStreamDataProvider(nbChannels)
{
    const u64 size = MusicTrackPrefetch::streamBufferSize(nbChannels);
    if (size)
        m_asyncStream.allocateBuffers(size);
}

MusicTrackDataProvider::~MusicTrackDataProvider()
{
    discard();
    reinit();
}

bool MusicTrackDataProvider::init(const MusicTrackResource* track, aulo::StreamSoundNative* sound, u64 startSample48kHz,
                                  const MusicTrackData* data, MusicTrackPrefetchManager* prefetches, aulo::StreamingThread* thread)
{
    discard();
    reinit();
    m_sound = sound;
    m_startSamplePosition = startSample48kHz;
    if (initInternal(track, data, prefetches, thread))
        return true;
    discard();
    reinit();
    return false;
}

bool MusicTrackDataProvider::initInternal(const MusicTrackResource* track, const MusicTrackData* data,
                                          MusicTrackPrefetchManager* prefetches, aulo::StreamingThread* thread)
{
    const aulo::BinWaveData* wave = track ? track->getWaveData() : nullptr;
    aulo::BinWaveData::BinChunk chunk{};
    if (!wave || !thread || m_asyncStream.getNormalBufferSize() == 0 || m_nbChannels != 2 ||
        !wave->getBinChunk(aulo::RiffChunkManager::getTypeIdFromName("datS"), chunk) || chunk.m_size == 0)
        return false;
    const char* dspNames[2] = {"dspL", "dspR"};
    for (u32 c = 0; c < 2; ++c)
        if (!aulo::readDspAdpcm(wave->getChunkData(dspNames[c]), wave->getChunkSize(dspNames[c]), m_dspadpcm[c]))
            return false;
    // From here on nothing returns false. m_track has to be set before getByteBlockPosition is
    // called, which gives 0 without it.
    m_track = track;
    m_binWaveData = wave;
    m_samplingRate = track->m_samplingRate;
    m_dataChunkSize = chunk.m_size;
    m_sampleSize = track->m_sampleSize;
    const u64 start = getByteBlockPosition(m_startSamplePosition);
    // A start past the data is held at its end, which leaves 0 bytes to deliver.
    m_startBytePosition = start < m_dataChunkSize ? start : m_dataChunkSize;
    // Opened, and sought to the data, by the first read on the streaming thread.
    m_fileStream.openInStream(track->getCookedPath());
    m_partStream.set(&m_fileStream, chunk.m_offset, chunk.m_size);
    m_asyncStream.setStreamingThread(thread);
    m_asyncStream.setStreamData(nullptr, 0, &m_partStream, this);
    m_prefetchManager = prefetches;
    // Prefetches are looked up by position in the file, not in the chunk: with the chunk at 1,000
    // and a start byte of 4,096, that is 5,096.
    m_prefetch = prefetches ? prefetches->getPrefetch(data, u64(chunk.m_offset) + m_startBytePosition) : nullptr;
    m_offsetInPrefetch = 0;
    m_initialized = true;
    m_seeked = false;
    resetState();
    return true;
}

void MusicTrackDataProvider::dropPrefetch()
{
    if (m_prefetch && m_prefetchManager)
        m_prefetchManager->freePrefetch(m_prefetch);
    m_prefetch = nullptr;
}

void MusicTrackDataProvider::discard()
{
    if (m_asyncStream.getStreamingThread())
        m_asyncStream.close();
    dropPrefetch();
    m_initialized = false;
}

bool MusicTrackDataProvider::canReinit() const
{
    // Requests end only while the streaming thread runs; without it there is
    // nothing in flight to wait for.
    const aulo::StreamingThread* thread = m_asyncStream.getStreamingThread();
    return !thread || !thread->isRunning() || m_asyncStream.canReinit();
}

void MusicTrackDataProvider::reinit()
{
    const aulo::StreamingThread* thread = m_asyncStream.getStreamingThread();
    // The streamer is reset before the file below it is closed, as its requests read through that
    // file.
    if (thread && thread->isRunning())
        m_asyncStream.reinit();
    m_fileStream.close();
    m_partStream.set(nullptr, 0, 0);
    m_track = nullptr;
    m_binWaveData = nullptr;
    m_sound = nullptr;
    m_sampleSize = 0;
    m_dataChunkSize = 0;
    m_startBytePosition = 0;
    m_offsetInPrefetch = 0;
    m_seeked = false;
}

void MusicTrackDataProvider::update(bool launchReads)
{
    // How far the prefetch reaches is not known until it has loaded, so the seek and new reads
    // wait for it.
    if (m_prefetch && !m_prefetch->isLoaded())
    {
        m_asyncStream.update(false);
        return;
    }
    if (!m_seeked && m_initialized)
    {
        u64 prefetched = m_prefetch ? m_prefetch->getAvailableSize() : 0;
        // The part of a prefetch beyond the data chunk does not count: with 10,000 bytes of data,
        // a start at 9,000 and 4,096 bytes prefetched, 1,000 remain and the seek goes to 10,000,
        // the end.
        if (m_startBytePosition + prefetched > m_dataChunkSize)
            prefetched = m_dataChunkSize - m_startBytePosition;
        // A start at the data's first byte needs no seek.
        if (m_startBytePosition + prefetched != 0)
            m_asyncStream.seek(m_startBytePosition + prefetched, aulo::SeekableStream::SeekType_Begin);
        m_seeked = true;
    }
    m_asyncStream.update(m_initialized && launchReads);
}

u64 MusicTrackDataProvider::pullData(void* buffer, u64 bytes)
{
    if (!m_initialized)
        return 0;
    u8* out = static_cast<u8*>(buffer);
    u64 delivered = 0;
    if (m_prefetch && m_prefetch->isLoaded())
    {
        u64 available = m_prefetch->getAvailableSize();
        if (m_startBytePosition + available > m_dataChunkSize)
            available = m_dataChunkSize - m_startBytePosition;
        // One pull can span both sources: with 500 bytes left in the prefetch and 800 asked for,
        // 500 are copied here and up to 300 come from the streamer below.
        if (m_offsetInPrefetch < available)
        {
            const u64 n = bytes < available - m_offsetInPrefetch ? bytes : available - m_offsetInPrefetch;
            std::memcpy(out, m_prefetch->getBlock() + m_offsetInPrefetch, size_t(n));
            m_offsetInPrefetch += n;
            delivered = n;
        }
        if (m_offsetInPrefetch < available)
            return delivered;
    }
    // Past the prefetch, and sought there: the file follows.
    if (delivered < bytes && m_seeked)
        delivered += m_asyncStream.stream(out + delivered, bytes - delivered);
    // May be less than asked, even 0, when the streamer has not read far enough.
    return delivered;
}

u64 MusicTrackDataProvider::getCurrentPos() const
{
    // The prefetch offset gives the position while the prefetch still has bytes to hand out; after
    // that the streamer takes over, having been sought to the byte where the prefetch ended.
    if (m_prefetch && m_prefetch->isLoaded() && m_offsetInPrefetch < m_prefetch->getAvailableSize() &&
        m_startBytePosition + m_offsetInPrefetch < m_dataChunkSize)
        return m_startBytePosition + m_offsetInPrefetch;
    if (!m_seeked)
        return m_startBytePosition + m_offsetInPrefetch;
    return m_asyncStream.getCurrentPos();
}

u64 MusicTrackDataProvider::getRemainingByteSize() const
{
    const u64 position = getCurrentPos();
    return position < m_dataChunkSize ? m_dataChunkSize - position : 0;
}

u64 MusicTrackDataProvider::getCurrentSamplePosition() const
{
    const u64 position = getCurrentPos();
    // The wave data takes a 32-bit byte position, so a larger one is held at the maximum instead
    // of wrapping round.
    return m_binWaveData ? m_binWaveData->getSamplePosForByteBlockPos(position > 0xFFFFFFFFull ? 0xFFFFFFFFu : u32(position)) : 0;
}

bool MusicTrackDataProvider::isReadyToStart() const
{
    if (!m_initialized)
        return false;
    // A prefetch that holds bytes of the start is all a start needs.
    if (m_prefetch && (!m_prefetch->isLoaded() || m_offsetInPrefetch < m_prefetch->getAvailableSize()))
        return m_prefetch->isLoaded();
    return m_seeked && m_asyncStream.isReadyToStart();
}

u64 MusicTrackDataProvider::getByteBlockPosition(u64 sample48kHz) const
{
    return m_track ? MusicTrackPrefetch::dataBytePositionOf(*m_track, static_cast<s64>(sample48kHz)) : 0;
}

const aulo::DSPADPCM* MusicTrackDataProvider::getDspadpcm(u32 channel) const
{
    // The pointer refers to the provider's own array, so it must not outlive the provider; it is
    // null without a track or for a third channel.
    return m_binWaveData && channel < 2 ? &m_dspadpcm[channel] : nullptr;
}

} // namespace QAN
