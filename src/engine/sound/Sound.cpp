/*
 * Reads a whole wave file into memory that voices can address, and plays such a sound on a single
 * voice. The resource loader makes the objects through the creators registered here. Loading then
 * runs from tryLoadFile through loadFile, which holds the file stream, to loadFrom, which parses
 * and checks the container. A sound gets its wave data only after those checks pass, and the
 * player refuses a sound without it.
 */
#include "engine/sound/Sound.h"

#include "AuloEngine/Data/BinWaveData.h"
#include "AuloEngine/Data/RiffChunkManager.h"
#include "AuloEngine/Sounds/SoundParams.h"
#include "AuloEngine/Specific/_Wii/BufferSoundNative_Wii.h"
#include "core/Log.h"
#include "core/file/Path.h"
#include "core/strings/String8.h"
#include "engine/sound/AuloInterface.h"
#include "engine/AdaptersInterfaces/SoundAdapter.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/sound/ReadFileStream.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/StreamedSoundResource.h"
#include "core/memory/Memory.h"

namespace QAN
{

namespace SoundResourceFiles
{
Resource* createSound(const URI& uri) { return new (MemoryId::mId_Resource) Sound(uri); }
Resource* createStreamed(const URI& uri) { return new (MemoryId::mId_Resource) StreamedSoundResource(uri); }
} // namespace SoundResourceFiles

std::atomic<bool> Sound::s_doFreesounds{true};

Sound::Sound(const Path& path) : Resource(path) {}

Sound::Sound(const URI& uri) : Resource(uri) {}

Sound::~Sound() = default;

void Sound::registerResourceClasses()
{
    ResourceLoader::registerCreator(ResourceType_Sound, &SoundResourceFiles::createSound);
    ResourceLoader::registerCreator(ResourceType_SoundStreamed, &SoundResourceFiles::createStreamed);
}

bool Sound::tryLoadFile()
{
    const SoundManager* manager = SoundManager::getptr();
    // Success here does not promise data, so users must still test getWaveData, as
    // MemorySoundPlayer::play does.
    if (!manager || !manager->isInitialised())
        return true;
    if (!SoundAdapter::getptr())
        return false;
    return loadFile(getCookedPath());
}

void Sound::flushPhysicalData()
{
    // With the flag off the data survives the flush. The channel count is left alone in both
    // cases, until the next load.
    if (!s_doFreesounds.load())
        return;
    m_binWaveData.reset();
    m_loop = false;
}

bool Sound::loadFile(const Path& path)
{
    m_binWaveData.reset();
    m_nbChannels = 0;
    ReadFileStream* stream = AuloInterface::newReadFileStream();
    if (!stream)
        return false;
    // A stream that fails to open is never parsed. It is given back before the result is looked
    // at, so success and failure both release it.
    const bool ok = stream->open(path) && loadFrom(*stream);
    AuloInterface::destroyReadFileStream(stream);
    if (!ok)
        QAN_LOG_ERROR("Sound: %s is no playable sound file", path.toString8().cStr());
    return ok;
}

bool Sound::chunksLieInside(const aulo::BinWaveData& wave)
{
    aulo::BinWaveData::BinChunk chunk{};
    // The sum is made in 64 bits because in 32 it could wrap: offset 0xFFFFFFF0 plus size 0x20
    // would give 0x10 and pass. A chunk that ends exactly at the stream's end is accepted.
    for (u32 i = 0; wave.getBinChunkAt(i, chunk); ++i)
        if (u64(chunk.m_offset) + chunk.m_size > wave.getStreamSize())
            return false;
    return true;
}

bool Sound::loadFrom(aulo::SeekableStream& stream)
{
    m_binWaveData.reset();
    m_nbChannels = 0;
    // The chunk manager is shared, so the flag is set before each read to have the sample data
    // read along with the headers.
    if (aulo::RiffChunkManager* chunks = aulo::RiffChunkManager::singleton())
        chunks->m_shouldReadDataBlockForWaveData = true;
    // Sample memory the voices can address.
    const aulo::MemoryBlock::MemoryType sampleMemory = aulo::MemoryBlock::ms_nativeMemoryType;
    auto wave = std::make_unique<aulo::BinWaveData>(sampleMemory);
    aulo::tWAVEFORMATEX format{};
    if (!wave->read(stream))
    {
        QAN_LOG_ERROR("Sound: wave file refused: %s", wave->getError());
        return false;
    }
    if (!wave->getFormat(format) || !chunksLieInside(*wave))
        return false;
    m_nbChannels = format.nChannels;
    // Stored last, so a refused file leaves no wave data and a channel count of 0.
    m_binWaveData = std::move(wave);
    return true;
}

MemorySoundPlayer::MemorySoundPlayer() = default;
MemorySoundPlayer::~MemorySoundPlayer() = default;

bool MemorySoundPlayer::play(const Sound& sound, bool looping, u32 outDevices)
{
    // The old voice goes first, so even a play that is then refused silences the previous sound.
    m_voice.reset();
    if (!sound.getWaveData())
        return false;
    m_voice = std::make_unique<aulo::BufferSoundNative>();
    m_voice->setOutDevices(outDevices);
    if (!m_voice->createVoice(*sound.getWaveData(), aulo::SoundParams(false, looping)))
    {
        m_voice.reset();
        return false;
    }
    // Volume and routing are applied before the start, so a level set while nothing played holds
    // from the first sample.
    m_voice->setDecibelVolume(m_decibelVolume);
    m_voice->updateRouting(true);
    m_voice->start();
    return true;
}

void MemorySoundPlayer::setDecibelVolume(f32 dB)
{
    m_decibelVolume = dB;
    if (!m_voice)
        return;
    m_voice->setDecibelVolume(dB);
    m_voice->updateRouting(true);
}

bool MemorySoundPlayer::isPlaying() const { return m_voice && m_voice->isPlaying(); }

void MemorySoundPlayer::stop()
{
    if (!m_voice)
        return;
    m_voice->stop();
    m_voice->destroyVoice();
}

} // namespace QAN
