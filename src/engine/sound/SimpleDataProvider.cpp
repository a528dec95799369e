/*
 * Feeds DSP ADPCM sound data from a file to a voice through a streamer with its own buffers. Two
 * ways lead in: open reads the header from the file itself and can load a prefetch block, while
 * init takes header, sizes and prefetch data from a loaded resource and leaves the file to the
 * first read. Both describe the data as a window, m_data, over m_file and hand it to the streamer;
 * update then issues and collects reads, and pullData takes bytes out. Teardown runs discard, then
 * reinit, then the release of the buffers.
 */
#include "engine/sound/SimpleDataProvider.h"

#include "AuloEngine/Data/RiffChunkManager.h"
#include "AuloEngine/Engine/Engine.h"
#include "AuloEngine/Engine/StreamingThread.h"
#include "AuloEngine/Engine/EngineBase.h"
#include "core/file/Path.h"
#include "engine/sound/StreamedSoundResource.h"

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
    // openInternal may give up at any step and leave the file or buffers behind; the close below
    // clears up for all its exits.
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
    // Only DSP ADPCM with one or two channels passes, which keeps the channel index inside m_dsp
    // and the two chunk names.
    aulo::tWAVEFORMATEX format{};
    if (!header || (header->m_binFlags & 1u) == 0 || !m_header.getFormat(format) ||
        format.wFormatTag != aulo::WaveData::formatDspAdpcm || format.nChannels < 1 || format.nChannels > 2)
        return false;
    const u32 channels = format.nChannels;
    if (!readChannelHeaders(m_header, channels))
        return false;

    // The samples stay in the file: only where they lie is checked.
    const bool interleaved = channels == 2;
    aulo::BinWaveData::BinChunk data{};
    // The end of the chunk is summed in 64 bits, so a large offset and size cannot wrap around and
    // pass the test.
    if (!m_header.getBinChunk(aulo::RiffChunkManager::getTypeIdFromName(interleaved ? "datS" : "datL"), data) ||
        u64(data.m_offset) + data.m_size > m_header.getStreamSize())
        return false;
    m_dataSize = data.m_size;
    // Each channel packs 14 samples into 8 bytes, and two channels share the chunk: 16000 bytes
    // hold 14000 samples per channel in stereo, 28000 in mono.
    m_sampleCount = m_dataSize * 14 / (interleaved ? 16 : 8);
    m_nbChannels = channels;
    m_data.set(&m_file, data.m_offset, data.m_size);

    const u64 prefetch = prefetchBytes < m_dataSize ? prefetchBytes : m_dataSize;
    if (prefetch)
    {
        // This read happens on the calling thread, before the streaming thread is involved. A
        // short read counts as failure, since the streamer is told that the whole block is filled.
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

// Fills one decoder header per channel, so mono needs only dspL; a single unreadable header fails
// the whole sound.
bool SimpleDataProvider::readChannelHeaders(const aulo::BinWaveData& wave, u32 channels)
{
    const char* dspNames[2] = {"dspL", "dspR"};
    for (u32 c = 0; c < channels; ++c)
        if (!aulo::readDspAdpcm(wave.getChunkData(dspNames[c]), wave.getChunkSize(dspNames[c]), m_dsp[c]))
            return false;
    return true;
}

bool SimpleDataProvider::init(const StreamedSoundResource* sound, bool looping, aulo::StreamingThread* thread)
{
    close();
    // Set before initInternal runs, as close leaves both of these fields alone.
    m_waitingToPlay = 0;
    m_isLooping = looping ? 1 : 0;
    if (initInternal(sound, thread))
        return true;
    close();
    return false;
}

bool SimpleDataProvider::initInternal(const StreamedSoundResource* sound, aulo::StreamingThread* thread)
{
    aulo::Engine* engine = aulo::Engine::singleton();
    const aulo::BinWaveData* wave = sound ? sound->getWaveData() : nullptr;
    if (!engine || !thread || !wave || sound->m_nbChannels < 1 || sound->m_nbChannels > 2 ||
        !readChannelHeaders(*wave, sound->m_nbChannels))
        return false;
    m_soundStreamed = sound;
    // The layout follows from which chunk is present, whereas openInternal derives it from the
    // channel count.
    const bool interleaved = wave->getChunkSize("datS") != 0;
    aulo::BinWaveData::BinChunk data{};
    if (!wave->getBinChunk(aulo::RiffChunkManager::getTypeIdFromName(interleaved ? "datS" : "datL"), data))
        return false;
    m_nbChannels = sound->m_nbChannels;
    m_dataSize = sound->m_byteSize;
    m_sampleCount = sound->m_sampleSize;
    // Opened, and sought to the data, by the first read on the streaming thread.
    m_file.openInStream(sound->getFilePath());
    // The window is placed on a file that is not open yet; seeks made through it are recorded by
    // m_file until the first read.
    m_data.set(&m_file, data.m_offset, m_dataSize);
    if (!m_streamer.allocateBuffers(engine->getStreamBufferSize(aulo::EngineBase::kindDspAdpcm, m_nbChannels)))
        return false;
    const aulo::MemoryBlock* prefetch = sound->getPrefetchData();
    m_streamer.setStreamingThread(thread);
    // The prefetch block belongs to the resource and is not copied into m_prefetch here, so the
    // resource has to stay loaded while the streamer uses it.
    m_streamer.setStreamData(prefetch ? prefetch->getBuffer() : nullptr, prefetch ? prefetch->getSize() : 0, &m_data,
                             const_cast<StreamedSoundResource*>(sound));
    m_open = true;
    resetState();
    setNextStreamNow();
    return true;
}

void SimpleDataProvider::prefetchNextStream()
{
    // Without looping there is no next pass to prepare, so neither the streamer nor the waiting
    // flag is touched.
    if (!m_isLooping)
        return;
    m_streamer.resetWritePos();
    m_waitingToPlay = 0;
}

void SimpleDataProvider::setNextStreamNow()
{
    // Goes back to the first byte of the data window, not of the file, whether or not the sound
    // loops.
    m_streamer.seek(0, aulo::SeekableStream::SeekType_Begin);
    m_waitingToPlay = 0;
}

void SimpleDataProvider::discard()
{
    // Requests end only while the streaming thread runs; one that is not
    // running could not take the close either.
    const aulo::StreamingThread* thread = m_streamer.getStreamingThread();
    if (thread && thread->isRunning())
        m_streamer.close();
}

bool SimpleDataProvider::canReinit() const
{
    const aulo::StreamingThread* thread = m_streamer.getStreamingThread();
    // With no running streaming thread there are no requests to wait for; otherwise the streamer
    // decides. After a discard, ask this before calling reinit if blocking is unwanted.
    return !thread || !thread->isRunning() || m_streamer.canReinit();
}

void SimpleDataProvider::reinit()
{
    const aulo::StreamingThread* thread = m_streamer.getStreamingThread();
    // The streamer lets go first, because its requests read through m_data, which in turn reads
    // m_file; both are taken away below.
    if (thread && thread->isRunning())
        m_streamer.reinit();
    m_file.close();
    m_data.set(nullptr, 0, 0);
    m_dataSize = 0;
    m_sampleCount = 0;
    m_nbChannels = 0;
    m_soundStreamed = nullptr;
    m_open = false;
}

void SimpleDataProvider::close()
{
    discard();
    reinit();
    // The buffers are freed only after the streamer has been closed and reinitialised, as a
    // pending read could still write into them.
    m_streamer.freeBuffers();
    m_prefetch.freeBuffer();
}

void SimpleDataProvider::update(bool mayIssueRead)
{
    // Without leave to read, only finished requests are taken back.
    if (m_open)
        m_streamer.update(mayIssueRead);
}

u64 SimpleDataProvider::pullData(void* buffer, u64 bytes) { return m_open ? m_streamer.stream(buffer, bytes) : 0; }

u64 SimpleDataProvider::getRemainingByteSize() const
{
    const u64 position = m_streamer.getCurrentPos();
    // The difference is unsigned, so a position at or past the end must answer 0 explicitly
    // instead of wrapping to a huge size.
    return position < m_dataSize ? m_dataSize - position : 0;
}

u64 SimpleDataProvider::getCurrentSamplePosition() const
{
    // 14 samples in every 8 bytes of each channel.
    return m_nbChannels ? m_streamer.getCurrentPos() * 14 / (8 * u64(m_nbChannels)) : 0;
}

const aulo::DSPADPCM* SimpleDataProvider::getDspadpcm(u32 channel) const
{
    // After reinit the old headers remain in m_dsp, but m_open and the channel count keep them
    // from being handed out.
    return m_open && channel < m_nbChannels ? &m_dsp[channel] : nullptr;
}

} // namespace QAN
