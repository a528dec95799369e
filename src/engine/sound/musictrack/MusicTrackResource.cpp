/*
 * Loads the header of a music track file and decides whether the track can be streamed.
 * tryLoadFile opens the cooked file and hands it to loadFrom, which checks the layout flags, the
 * format, the chunk bounds and the sampling rate in turn, logging the reason for a refusal. The
 * wave is kept only when all checks pass, so a non-null getWaveData() is how other code recognizes
 * a usable track. registerResourceClass gives the resource loader the function that creates these
 * objects.
 */
#include "engine/sound/musictrack/MusicTrackResource.h"

#include "AuloEngine/Data/BinWaveData.h"
#include "AuloEngine/Data/RiffChunkManager.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/strings/String8.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/sound/ReadFileStream.h"
#include "engine/sound/Sound.h"

namespace QAN
{

namespace MusicTrackResourceFiles
{
Resource* createTrack(const URI& uri) { return new (MemoryId::mId_Resource) MusicTrackResource(uri); }

// Bit 0: a streamed file; bit 1: its data is laid out for the music streams.
constexpr u32 REQUIRED_FLAGS = 3u;
} // namespace MusicTrackResourceFiles

MusicTrackResource::MusicTrackResource(const Path& path) : Resource(path) {}

MusicTrackResource::MusicTrackResource(const URI& uri) : Resource(uri) {}

// Defined here, where BinWaveData is a complete type, as the unique_ptr needs to delete it.
MusicTrackResource::~MusicTrackResource() { flushPhysicalData(); }

void MusicTrackResource::registerResourceClass()
{
    ResourceLoader::registerCreator(ResourceType_MusicTrackResource, &MusicTrackResourceFiles::createTrack);
}

u32 MusicTrackResource::sampleSizeOf(u64 dataSize, bool stereo)
{
    // Multiplied before dividing to keep precision: 8000 bytes are 14000 samples in mono and 7000
    // per channel in stereo.
    const u64 samples = dataSize * 14 / (stereo ? 16 : 8);
    return samples > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(samples);
}

bool MusicTrackResource::tryLoadFile()
{
    // Dropped before the open, so that a failed open does not leave the previous header in place.
    flushPhysicalData();
    ReadFileStream stream;
    if (!stream.open(getCookedPath()))
        return false;
    const bool loaded = loadFrom(stream);
    stream.close();
    return loaded;
}

bool MusicTrackResource::loadFrom(aulo::SeekableStream& stream)
{
    flushPhysicalData();
    m_samplingRate = m_sampleSize = 0;
    // Must be set before readOnlyHeader, which goes through the chunks.
    if (aulo::RiffChunkManager* chunks = aulo::RiffChunkManager::singleton())
        chunks->m_shouldReadDataBlockForWaveData = false;
    const aulo::MemoryBlock::MemoryType headerMemory = aulo::MemoryBlock::ms_nativeMemoryType;
    // Held locally until the end, so each early return frees it and leaves m_wave null.
    auto wave = std::make_unique<aulo::BinWaveData>(headerMemory);
    if (!wave->readOnlyHeader(stream))
    {
        QAN_LOG_ERROR("MusicTrackResource: %s refused: %s", getCookedPath().toString8().cStr(), wave->getError());
        return false;
    }
    const aulo::BinWaveData::Header* header = wave->getHeader();
    aulo::tWAVEFORMATEX format{};
    // A refused file is named: its instance would otherwise wait for it
    // with nothing in the log to say why no music comes.
    if (!header || (header->m_binFlags & MusicTrackResourceFiles::REQUIRED_FLAGS) != MusicTrackResourceFiles::REQUIRED_FLAGS)
    {
        QAN_LOG_ERROR("MusicTrackResource: %s refused: not laid out as a music stream (header flags 0x%x, bits 0 and 1 needed)",
                      getCookedPath().toString8().cStr(), header ? header->m_binFlags : 0u);
        return false;
    }
    if (!wave->getFormat(format) || format.wFormatTag != aulo::WaveData::formatDspAdpcm)
    {
        QAN_LOG_ERROR("MusicTrackResource: %s refused: not DSP-ADPCM", getCookedPath().toString8().cStr());
        return false;
    }
    // Comes before the data size is used below and before anyone computes byte positions from
    // these chunks.
    if (!Sound::chunksLieInside(*wave))
    {
        QAN_LOG_ERROR("MusicTrackResource: %s refused: a chunk reaches past the file", getCookedPath().toString8().cStr());
        return false;
    }
    // Positions are turned into 48 kHz samples through the rate: a file
    // without one cannot be played.
    if (format.nSamplesPerSec == 0)
    {
        QAN_LOG_ERROR("MusicTrackResource: %s refused: a sampling rate of 0", getCookedPath().toString8().cStr());
        return false;
    }
    aulo::BinWaveData::BinChunk stereoData{};
    // A non-empty "datS" chunk is what marks the data as stereo, which halves the samples per
    // channel for the same size.
    const bool stereo = wave->getBinChunk(aulo::RiffChunkManager::getTypeIdFromName("datS"), stereoData) && stereoData.m_size != 0;
    m_sampleSize = sampleSizeOf(wave->getDataSize(), stereo);
    m_samplingRate = format.nSamplesPerSec;
    // Stored last, after the rate and the sample count it is used with.
    m_wave = std::move(wave);
    return true;
}

void MusicTrackResource::flushPhysicalData() { m_wave.reset(); }

} // namespace QAN
