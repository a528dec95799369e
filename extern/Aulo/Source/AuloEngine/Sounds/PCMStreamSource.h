#pragma once

// A wave source that makes 16-bit PCM at the console's rate on demand, with
// no end: the audio of video clips comes through one. Its "fmt " record is
// the only chunk it has.

#include "AuloEngine/Data/WaveData.h"
#include "AuloEngine/Sounds/SoundStreamDataProvider.h"

namespace aulo
{

class AudioBuffer;

class PCMStreamSource : public WaveData, public SoundStreamDataProvider
{
public:
    static constexpr u32 SAMPLE_RATE = 32000;
    // The size a source without end reports: 2^48.
    static constexpr u64 ENDLESS_SIZE = u64(1) << 48;
    static constexpr u32 FORMAT_CHUNK_SIZE = 20;

    explicit PCMStreamSource(u32 nbChannels);

    // Fills the buffer (16-bit PCM, its sample count and channels set) and
    // answers the bytes written.
    virtual u64 pullSourceBuffer(AudioBuffer& buffer) = 0;

    // "fmt " only, as the big-endian record a container holds.
    const u8* getChunkData(const char* name) const override;
    u32 getChunkSize(const char* name) const override;
    const tWAVEFORMATEX& getWaveFormat() const { return m_format; }

    void update(bool) override {}
    // Whole sample frames only; never answers more than was asked.
    u64 pullData(void* buffer, u64 bytes) override;
    u64 getRemainingByteSize() const override { return ENDLESS_SIZE; }
    u64 getEntireByteSize() const override { return ENDLESS_SIZE; }
    u64 getEntireSampleSize() const override { return ENDLESS_SIZE; }
    u64 getCurrentSamplePosition() const override { return m_currentSamplePosition; }
    uPtr getClientData() const override { return 0; }
    bool isReadyToStart() const override { return false; }
    u64 getByteBlockPosition(u64 sample) const override { return sample * frameBytes(); }
    void prefetchNextStream() override {}
    void setNextStreamNow() override {}
    bool isFirstBuffer(u64 position) const override { return position == 0; }
    u64 getSampleOffsetInBuffer(u64 a, u64 b) const override { return b - a * frameBytes(); }

protected:
    u64 frameBytes() const { return 2 * u64(m_nbChannels); }

    tWAVEFORMATEX m_format;
    u64 m_currentSamplePosition = 0;

private:
    u8 m_formatChunk[FORMAT_CHUNK_SIZE];
};

} // namespace aulo
