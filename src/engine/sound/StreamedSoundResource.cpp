/*
 * Reads the header and chunk table of a DSP-ADPCM wave file and, when asked, the first bytes of
 * its samples, so that playback can start from memory. tryLoadFile opens the cooked file and
 * passes it to loadFrom, which checks the format, picks the data chunk, derives the sizes and
 * fills the prefetch block. Both flush earlier data first, so a failed reload leaves no old header
 * or prefetch behind.
 */
#include "engine/sound/StreamedSoundResource.h"

#include "AuloEngine/Data/BinWaveData.h"
#include "core/Log.h"
#include "AuloEngine/Data/MemoryBlock.h"
#include "AuloEngine/Data/RiffChunkManager.h"
#include "AuloEngine/Engine/Engine.h"
#include "AuloEngine/Engine/EngineBase.h"
#include "engine/sound/AuloInterface.h"
#include "engine/sound/ReadFileStream.h"
#include "engine/sound/Sound.h"

namespace QAN
{

namespace StreamedSoundFiles
{
// The stream goes back to the library's memory on every way out.
struct ScopedReadStream
{
    ScopedReadStream() : m_stream(AuloInterface::newReadFileStream()) {}
    ~ScopedReadStream() { AuloInterface::destroyReadFileStream(m_stream); }
    // A copy would hand the same stream back twice.
    ScopedReadStream(const ScopedReadStream&) = delete;
    ScopedReadStream& operator=(const ScopedReadStream&) = delete;
    ReadFileStream* m_stream;
};
} // namespace StreamedSoundFiles

StreamedSoundResource::StreamedSoundResource(const Path& path) : Resource(path) {}

StreamedSoundResource::StreamedSoundResource(const URI& uri) : Resource(uri) {}

StreamedSoundResource::~StreamedSoundResource() { flushPhysicalData(); }

u64 StreamedSoundResource::stereoAdpcmBufferSize()
{
    constexpr u64 DEFAULT_STEREO_ADPCM_BUFFER = 18432;
    const aulo::Engine* engine = aulo::Engine::singleton();
    return engine ? engine->getStreamBufferSize(aulo::EngineBase::kindDspAdpcm, 2) : DEFAULT_STEREO_ADPCM_BUFFER;
}

u64 StreamedSoundResource::prefetchSize(u64 dataSize, u64 bufferSize)
{
    // Clamping first keeps the unsigned subtraction from wrapping on short chunks. With 18432-byte
    // buffers, 30000 bytes leave 11568, less than a buffer, so all 30000 are taken; 40000 leave
    // 21568, so only 18432 are.
    const u64 first = dataSize < bufferSize ? dataSize : bufferSize;
    return dataSize - first < bufferSize ? dataSize : bufferSize;
}

bool StreamedSoundResource::tryLoadFile()
{
    // loadFrom flushes as well, but is not reached when the file fails to open.
    flushPhysicalData();
    StreamedSoundFiles::ScopedReadStream scoped;
    ReadFileStream* stream = scoped.m_stream;
    if (!stream || !stream->open(getFilePath()) || !loadFrom(*stream))
        return false;
    stream->close();
    return true;
}

bool StreamedSoundResource::loadFrom(aulo::SeekableStream& source)
{
    aulo::SeekableStream* stream = &source;
    flushPhysicalData();
    m_sampleSize = m_byteSize = m_bytesPerSample = m_nbChannels = 0;
    if (aulo::RiffChunkManager* chunks = aulo::RiffChunkManager::singleton())
        chunks->m_shouldReadDataBlockForWaveData = false;
    const aulo::MemoryBlock::MemoryType sampleMemory = aulo::MemoryBlock::ms_nativeMemoryType;
    auto wave = std::make_unique<aulo::BinWaveData>(sampleMemory);
    // The header is parsed into a local object, so each early return below leaves m_binWaveData
    // empty.
    if (!wave->readOnlyHeader(*stream))
    {
        QAN_LOG_ERROR("StreamedSoundResource: wave file refused: %s", wave->getError());
        return false;
    }
    const aulo::BinWaveData::Header* header = wave->getHeader();
    aulo::tWAVEFORMATEX format{};
    if (!header || (header->m_binFlags & 1u) == 0 || !wave->getFormat(format) ||
        format.wFormatTag != aulo::WaveData::formatDspAdpcm)
        return false;

    // Stereo data is interleaved in "datS"; a file without it is read as mono.
    aulo::BinWaveData::BinChunk data{};
    // An empty "datS" chunk counts as absent and falls back to "datL" too.
    const bool stereo = wave->getBinChunk(aulo::RiffChunkManager::getTypeIdFromName("datS"), data) && data.m_size;
    if (!stereo && !wave->getBinChunk(aulo::RiffChunkManager::getTypeIdFromName("datL"), data))
        return false;
    // The samples must lie inside the file.
    if (!Sound::chunksLieInside(*wave))
        return false;
    m_nbChannels = format.nChannels;
    m_byteSize = data.m_size;
    m_bytesPerSample = format.nBlockAlign;
    // A DSP-ADPCM frame packs 14 samples into 8 bytes, and a stereo pair of frames takes 16. So
    // 18432 stereo bytes give 18432 * 14 / 16 = 16128 samples per channel. The product is formed
    // in 64 bits because it can exceed 32.
    m_sampleSize = u32(u64(m_byteSize) * 14 / (stereo ? 16 : 8));

    if (m_isPrefetched && m_byteSize)
    {
        const u64 size = prefetchSize(m_byteSize, stereoAdpcmBufferSize());
        auto block = std::make_unique<aulo::MemoryBlock>();
        if (!block->allocateBuffer(size, sampleMemory, aulo::Memory::data) ||
            stream->seek(data.m_offset, aulo::SeekableStream::SeekType_Begin) != data.m_offset ||
            stream->stream(block->getBuffer(), size) != size)
        {
            // The counts were already filled in above, so a failed prefetch has to clear them
            // again.
            m_sampleSize = m_byteSize = m_bytesPerSample = m_nbChannels = 0;
            return false;
        }
        m_prefetchData = std::move(block);
    }
    m_binWaveData = std::move(wave);
    return true;
}

void StreamedSoundResource::flushPhysicalData()
{
    m_binWaveData.reset();
    if (m_prefetchData)
        m_prefetchData->freeBuffer();
    m_prefetchData.reset();
}

} // namespace QAN
