#pragma once

// Streamed containers held in memory, handed to a streamed voice one after
// the other as the engine's disc-backed providers do: the inspector's and
// the tests' stand-in for the disc. A stalled provider has bytes left but
// delivers none.

#include "AuloEngine/Data/BinWaveData.h"
#include "AuloEngine/Data/WaveData.h"
#include "AuloEngine/Sounds/AdpcmSoundStreamDataProvider.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace aulocook
{

class AdpcmMemoryProvider : public aulo::AdpcmSoundStreamDataProvider
{
public:
    explicit AdpcmMemoryProvider(u32 channels) : AdpcmSoundStreamDataProvider(channels) {}

    // A streamed container of this provider's channel count; false when it
    // does not read or lacks its headers or data.
    bool add(const std::vector<uint8_t>& cooked);
    // The first source's container (its "fmt " makes the voice).
    const aulo::WaveData* getFirstWave() const { return m_sources.empty() ? nullptr : m_sources[0].wave.get(); }

    void update(bool) override {}
    u64 pullData(void* buffer, u64 bytes) override;
    u64 getRemainingByteSize() const override;
    u64 getEntireByteSize() const override;
    u64 getEntireSampleSize() const override;
    u64 getCurrentSamplePosition() const override;
    uPtr getClientData() const override { return 0x51; }
    bool isReadyToStart() const override { return !m_stalled; }
    void prefetchNextStream() override { ++m_prefetches; }
    void setNextStreamNow() override;
    const aulo::DSPADPCM* getDspadpcm(u32 channel) const override;

    bool m_stalled = false;
    u32 m_prefetches = 0;

private:
    struct Source
    {
        std::unique_ptr<aulo::BinWaveData> wave;
        const u8* data = nullptr;
        u64 size = 0;
        aulo::DSPADPCM headers[2] = {};
    };
    std::vector<Source> m_sources;
    size_t m_current = 0;
    u64 m_position = 0;
};

} // namespace aulocook
