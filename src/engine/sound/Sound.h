#pragma once

// A memory-resident sound file of the engine: the whole wave container read
// into sample memory, ready for a voice of the audio library.

#include "core/Types.h"

#include <memory>

namespace aulo
{
class BinWaveData;
class BufferSoundNative;
}

namespace QAN
{

class Path;

class Sound
{
public:
    Sound();
    ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // Reads the file whole (its sample data too) through the file manager;
    // false when it does not open, is no wave container or has no "fmt ".
    bool tryLoadFile(const Path& path);
    bool isLoaded() const { return m_wave != nullptr; }
    const aulo::BinWaveData* getWaveData() const { return m_wave.get(); }
    u32 getNbChannels() const { return m_nbChannels; }

private:
    std::unique_ptr<aulo::BinWaveData> m_wave;
    u32 m_nbChannels = 0;
};

// One memory-resident sound played on a voice at 0 dB until it ends (or for
// good when looping). The sound must outlive the player.
class MemorySoundPlayer
{
public:
    MemorySoundPlayer();
    // The voice goes at once, under the callback's lock.
    ~MemorySoundPlayer();
    MemorySoundPlayer(const MemorySoundPlayer&) = delete;
    MemorySoundPlayer& operator=(const MemorySoundPlayer&) = delete;

    // False when the sound is not loaded or no voice can play it.
    bool play(const Sound& sound, bool looping, u32 outDevices);
    bool isPlaying() const;
    void stop();

private:
    std::unique_ptr<aulo::BufferSoundNative> m_voice;
};

} // namespace QAN
