#include "engine/sound/Sound.h"

#include "AuloEngine/Data/BinWaveData.h"
#include "AuloEngine/Data/RiffChunkManager.h"
#include "AuloEngine/Sounds/SoundParams.h"
#include "AuloEngine/Specific/_Wii/BufferSoundNative_Wii.h"
#include "core/Log.h"
#include "core/file/Path.h"
#include "core/strings/String8.h"
#include "engine/sound/AuloInterface.h"
#include "engine/sound/ReadFileStream.h"

namespace QAN
{

Sound::Sound() = default;
Sound::~Sound() = default;

bool Sound::tryLoadFile(const Path& path)
{
    m_wave.reset();
    m_nbChannels = 0;
    if (aulo::RiffChunkManager* chunks = aulo::RiffChunkManager::singleton())
        chunks->m_shouldReadDataBlockForWaveData = true;
    ReadFileStream* stream = AuloInterface::createReadFileStream();
    if (!stream)
        return false;
    // Sample memory the voices can address.
    const aulo::MemoryBlock::MemoryType sampleMemory = aulo::MemoryBlock::ms_nativeMemoryType;
    auto wave = std::make_unique<aulo::BinWaveData>(sampleMemory);
    aulo::tWAVEFORMATEX format{};
    const bool ok = stream->open(path) && wave->read(*stream) && wave->getFormat(format);
    AuloInterface::destroyReadFileStream(stream);
    if (!ok)
    {
        QAN_LOG_ERROR("Sound: %s is no playable sound file", path.toString8().cStr());
        return false;
    }
    m_nbChannels = format.nChannels;
    m_wave = std::move(wave);
    return true;
}

MemorySoundPlayer::MemorySoundPlayer() = default;
MemorySoundPlayer::~MemorySoundPlayer() = default;

bool MemorySoundPlayer::play(const Sound& sound, bool looping, u32 outDevices)
{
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
    m_voice->updateRouting(true);
    m_voice->start();
    return true;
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
