#pragma once

// A memory-resident sound file of the engine: the whole wave container read
// into sample memory, ready for a voice of the audio library.

#include "core/Types.h"
#include "engine/resources/Resource.h"

#include <atomic>
#include <memory>

namespace aulo
{
class SeekableStream;
class BinWaveData;
class BufferSoundNative;
}

namespace QAN
{

class Path;

// Resource type 1. Loaded on the resource loader thread.
class Sound : public Resource
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(Sound, Resource)

public:
    explicit Sound(const Path& path);
    explicit Sound(const URI& uri);
    ~Sound() override;

    ResourceType getType() const override { return ResourceType_Sound; }
    // True without reading while the sound manager is not initialised (the
    // sound then has no data and never plays); false without a sound adapter
    // or when the cooked file does not load.
    bool tryLoadFile() override;
    // Frees the data unless the engine configuration keeps sounds.
    void flushPhysicalData() override;

    // Reads `path` whole (its sample data too) through the file manager;
    // false when it does not open, is no wave container or has no "fmt ".
    bool loadFile(const Path& path);
    // The same from any stream of the file's bytes.
    bool loadFrom(aulo::SeekableStream& stream);
    bool isLoaded() const { return m_binWaveData != nullptr; }
    const aulo::BinWaveData* getWaveData() const { return m_binWaveData.get(); }
    u32 getNbChannels() const { return m_nbChannels; }

    // Every chunk of the table lies inside the file the wave was read from (a
    // cut file reads, but its missing chunks must not play).
    static bool chunksLieInside(const aulo::BinWaveData& wave);

    // Makes resources of types 1 and 11; called once at start-up.
    static void registerResourceClasses();
    // The engine configuration's choice; without one, sounds are freed.
    static void setDoFreesounds(bool free) { s_doFreesounds.store(free); }

    std::unique_ptr<aulo::BinWaveData> m_binWaveData;
    u32 m_nbChannels = 0;
    bool m_loop = false;

private:
    static std::atomic<bool> s_doFreesounds;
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
    // The voice's volume, now and for later plays (0 dB at first).
    void setDecibelVolume(f32 dB);

private:
    std::unique_ptr<aulo::BufferSoundNative> m_voice;
    f32 m_decibelVolume = 0.0f;
};

} // namespace QAN
