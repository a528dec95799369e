/*
 * Loads a DSP-ADPCM wave file's header, works out its length and marker times, and reads the first
 * stretch of samples when asked to. The wave and the prefetched block are built in locals and
 * moved into the members at the very end, so a refused file leaves neither behind. The sizes and
 * rate are written earlier and are set back to zero on failure.
 */
#include "engine/sound/music/MusicPart.h"

#include "AuloEngine/Data/BinWaveData.h"
#include "core/Log.h"
#include "AuloEngine/Data/MemoryBlock.h"
#include "AuloEngine/Data/RiffChunkManager.h"
#include "core/memory/Memory.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/sound/AuloInterface.h"
#include "engine/sound/ReadFileStream.h"
#include "engine/sound/Sound.h"
#include "engine/sound/StreamedSoundResource.h"

namespace QAN
{

namespace MusicPartFiles
{
Resource* create(const URI& uri) { return new (MemoryId::mId_Resource) MusicPart(uri); }
} // namespace MusicPartFiles

MusicPart::MusicPart(const Path& path) : Resource(path) {}

MusicPart::MusicPart(const URI& uri) : Resource(uri) {}

MusicPart::~MusicPart() { flushPhysicalData(); }

void MusicPart::registerResourceClass() { ResourceLoader::registerCreator(ResourceType_MusicPart, &MusicPartFiles::create); }

// Works on samples per channel: 96000 samples at a rate of 48000 give 2 seconds.
f32 MusicPart::getDuration() const { return m_samplerate ? f32(m_sampleSize) / f32(m_samplerate) : 0.0f; }

bool MusicPart::tryLoadFile()
{
    flushPhysicalData();
    ReadFileStream* stream = AuloInterface::newReadFileStream();
    if (!stream)
        return false;
    const bool ok = stream->open(getCookedPath()) && loadFrom(*stream);
    // Reached whether or not the load succeeded, so the stream is given back in both cases.
    AuloInterface::destroyReadFileStream(stream);
    return ok;
}

bool MusicPart::loadFrom(aulo::SeekableStream& source)
{
    aulo::SeekableStream* stream = &source;
    flushPhysicalData();
    m_sampleSize = m_byteSize = m_bytesPerSample = m_samplerate = 0;
    m_markerMap.clear();
    if (aulo::RiffChunkManager* chunks = aulo::RiffChunkManager::singleton())
        chunks->m_shouldReadDataBlockForWaveData = false;
    auto wave = std::make_unique<aulo::BinWaveData>(aulo::MemoryBlock::wii_mem2_aligned32);
    std::unique_ptr<aulo::MemoryBlock> prefetch;
    aulo::tWAVEFORMATEX format{};
    bool ok = wave->readOnlyHeader(*stream);
    if (!ok)
        QAN_LOG_ERROR("MusicPart: wave file refused: %s", wave->getError());
    ok = ok && wave->getFormat(format);
    const aulo::BinWaveData::Header* header = ok ? wave->getHeader() : nullptr;
    // Both low flag bits must be set: flags of 3 or 7 pass, 1 or 2 do not. The chunks are checked
    // to lie inside the file before their sizes and contents are used below.
    ok = header && (header->m_binFlags & 3u) == 3u && format.wFormatTag == aulo::WaveData::formatDspAdpcm &&
         Sound::chunksLieInside(*wave);
    const u64 dataSize = ok ? wave->getDataSize() : 0;
    // m_byteSize has 32 bits, so a larger data block is refused rather than cut short.
    if (ok && dataSize > 0xFFFFFFFFull)
        ok = false;
    if (ok)
    {
        const bool stereo = wave->getChunkSize("datS") != 0;
        m_byteSize = u32(dataSize);
        // An ADPCM frame of 8 bytes holds 14 samples, and stereo needs one frame per channel. So
        // 16000 bytes are 14000 samples per channel in stereo and 28000 in mono. The product is
        // formed in 64 bits and cannot overflow.
        m_sampleSize = u32(dataSize * 14 / (stereo ? 16 : 8));
        m_bytesPerSample = format.nBlockAlign;
        m_samplerate = format.nSamplesPerSec;
    }
    // The template's wish counts only if setTemplate was called before loading.
    if (ok && (m_forcePrefetch || (m_bUseTemplate && m_template.m_prefetch)) && dataSize)
    {
        const u64 size = StreamedSoundResource::prefetchSize(dataSize, StreamedSoundResource::stereoAdpcmBufferSize());
        const u64 offset = wave->getDataOffset();
        prefetch = std::make_unique<aulo::MemoryBlock>();
        // Each step runs only if the one before it worked, and a short read fails the whole part,
        // not just the prefetch.
        ok = prefetch->allocateBuffer(size, aulo::MemoryBlock::wii_mem2_aligned32, aulo::Memory::data) &&
             stream->seek(offset, aulo::SeekableStream::SeekType_Begin) == offset &&
             stream->stream(prefetch->getBuffer(), size) == size;
    }
    if (!ok)
    {
        m_sampleSize = m_byteSize = m_bytesPerSample = m_samplerate = 0;
        return false;
    }

    // Marker times in seconds from the part's start; the first of two equal
    // times stays. A file without a rate has no time to put them at.
    const u8* marks = wave->getChunkData("MARK");
    const u8* strings = wave->getChunkData("STRG");
    if (marks && strings && m_samplerate)
    {
        // A marker's offset is in samples, so offset 24000 at a rate of 48000 lands at 0.5
        // seconds. The names are turned into StringIDs here.
        const aulo::MarkerContainerReader markers(marks, wave->getChunkSize("MARK"));
        const aulo::StringContainerReader names(strings, wave->getChunkSize("STRG"));
        for (u32 i = 0; i < markers.getNbMarkers(); ++i)
        {
            const char* name = names.getString(markers.getIndexOfMarkerNameInStringContainer(i));
            const f32 time = f32(markers.getMarkerOffset(i)) / f32(m_samplerate);
            if (m_markerMap.find(time) == m_markerMap.end())
                m_markerMap.insert(time, StringID(name));
        }
    }
    m_wave = std::move(wave);
    m_prefetchData = std::move(prefetch);
    return true;
}

// Sizes, rate and markers stay, so getDuration still answers after a flush.
void MusicPart::flushPhysicalData()
{
    m_wave.reset();
    if (m_prefetchData)
        m_prefetchData->freeBuffer();
    m_prefetchData.reset();
}

} // namespace QAN
