#include "AuloEngine/Sounds/SoundBase.h"
#include "AuloEngine/Sounds/SoundParams.h"
#include "AuloEngine/Sounds/SoundStreamDataProvider.h"

#include <gtest/gtest.h>

#include <vector>

using namespace aulo;

namespace
{

class FakeSound : public SoundBase
{
public:
    void internalSetDecibelVolume(f32, bool) override {}
    void internalSetRoutingFilterParams(const FilterParams&) override {}
    void internalSetPitch(f32) override {}
    bool createVoice(const WaveData&, const SoundParams&) override { return true; }
    void destroyVoice() override {}
    void start() override { ++starts; }
    void stop() override { ++stops; }
    void pause() override {}
    void resume() override {}
    void setPan(f32) override {}
    void reinitVolAndPans() override {}
    bool isVoicePlaying() const override { return voicePlaying; }

    int starts = 0;
    int stops = 0;
    bool voicePlaying = false;
};

// A source of a fixed number of samples that counts what it was asked.
class CountingProvider : public SoundStreamDataProvider
{
public:
    explicit CountingProvider(u64 samples) : SoundStreamDataProvider(2), m_samples(samples) {}
    void update(bool) override {}
    u64 pullData(void*, u64) override { return 0; }
    u64 getRemainingByteSize() const override { return 0; }
    u64 getEntireByteSize() const override { return m_samples * 4; }
    u64 getEntireSampleSize() const override { return m_samples; }
    u64 getCurrentSamplePosition() const override { return 0; }
    uPtr getClientData() const override { return 0; }
    bool isReadyToStart() const override { return true; }
    void prefetchNextStream() override { ++prefetches; }
    void setNextStreamNow() override { ++switches; }

    u64 m_samples;
    int prefetches = 0;
    int switches = 0;
};

} // namespace

TEST(AuloSound, DevicesSyncStartAndCallbackStarts)
{
    FakeSound sound;
    EXPECT_TRUE(sound.playOnClassicSpeakers());
    for (u32 remote = 0; remote < 4; ++remote)
        EXPECT_TRUE(sound.playOnWiimote(remote)) << remote;
    EXPECT_FALSE(sound.playOnWiimote(4));
    EXPECT_FALSE(sound.playOnWiimote(0xFFFFFFFFu));
    sound.setOutDevices(SoundBase::remote2);
    EXPECT_FALSE(sound.playOnClassicSpeakers());
    EXPECT_FALSE(sound.playOnWiimote(1));
    EXPECT_TRUE(sound.playOnWiimote(2));

    EXPECT_FALSE(sound.isPlaying());
    int token = 0;
    sound.setPendingSyncStart(&token);
    EXPECT_TRUE(sound.isPlaying()) << "a pending start counts as playing";
    EXPECT_EQ(sound.getPendingSyncStartClientData(), &token);
    sound.resetPendingSyncStart();
    EXPECT_FALSE(sound.getIsPendingSyncStart());
    EXPECT_EQ(sound.getPendingSyncStartClientData(), nullptr);
    EXPECT_FALSE(sound.isPlaying());

    sound.startFromAudioCallback();
    sound.stopFromAudioCallback();
    EXPECT_EQ(sound.starts, 1);
    EXPECT_EQ(sound.stops, 1);
    EXPECT_TRUE(sound.isVoiceDestroyed());
    sound.setUseOnlyCenterSpeaker(true);
    EXPECT_TRUE(sound.getUseOnlyCenterSpeaker());
}

TEST(AuloSound, ParamsBits)
{
    SoundParams params(true, false);
    EXPECT_EQ(params.getState(), static_cast<u32>(SoundParams::music));
    EXPECT_FALSE(params.isLooping());
    params.setIsLooping(true);
    params.setIsMusic(false);
    EXPECT_EQ(params.getState(), static_cast<u32>(SoundParams::looping));
    params.setBitFilterValue(SoundParams::music | SoundParams::looping, true);
    EXPECT_EQ(params.getState(), 3u);
    params.setBitFilterValue(SoundParams::looping, false);
    EXPECT_FALSE(params.isLooping());
    EXPECT_TRUE(params.isMusic());
}

TEST(AuloSound, ProviderPrefetchesThenSwitchesOnceUntilReset)
{
    struct Step
    {
        u64 position;
        bool switched;
        int prefetches, switches;
        SoundStreamDataProvider::State state;
    };
    struct Case
    {
        u64 samples;
        std::vector<Step> steps;
    };
    using S = SoundStreamDataProvider;
    const Case cases[] = {
        // 30000 samples: prefetch point 0, switch point 22000.
        {30000,
         {{0, false, 1, 0, S::passedPrefetchRequest},
          {21999, false, 1, 0, S::passedPrefetchRequest},
          {22000, true, 1, 1, S::passedSetNextRequest},
          {25000, false, 1, 1, S::passedSetNextRequest}}},
        // 8000 or fewer: both in one call.
        {8000, {{10, true, 1, 1, S::passedSetNextRequest}, {20, false, 1, 1, S::passedSetNextRequest}}},
        {100, {{0, true, 1, 1, S::passedSetNextRequest}}},
        // A long source waits for both points.
        {100000,
         {{67999, false, 0, 0, S::passedBeginning},
          {68000, false, 1, 0, S::passedPrefetchRequest},
          {92000, true, 1, 1, S::passedSetNextRequest}}},
        // Past the end or empty: nothing.
        {5000, {{5000, false, 0, 0, S::passedBeginning}}},
        {0, {{0, false, 0, 0, S::passedBeginning}}},
    };
    for (const Case& c : cases)
    {
        CountingProvider provider(c.samples);
        for (const Step& s : c.steps)
        {
            EXPECT_EQ(provider.udpateAndChangeSourceWhenPossible(s.position), s.switched)
                << c.samples << " @" << s.position;
            EXPECT_EQ(provider.prefetches, s.prefetches) << c.samples << " @" << s.position;
            EXPECT_EQ(provider.switches, s.switches) << c.samples << " @" << s.position;
            EXPECT_EQ(provider.getState(), s.state) << c.samples << " @" << s.position;
        }
    }

    CountingProvider provider(30000);
    EXPECT_FALSE(provider.udpateAndChangeSourceWhenPossible(0));
    EXPECT_TRUE(provider.udpateAndChangeSourceWhenPossible(23000));
    EXPECT_FALSE(provider.udpateAndChangeSourceWhenPossible(23000));
    provider.resetState();
    EXPECT_EQ(provider.getState(), SoundStreamDataProvider::passedBeginning);
    EXPECT_TRUE(provider.udpateAndChangeSourceWhenPossible(23000)) << "after a reset the next source follows again";
    EXPECT_EQ(provider.prefetches, 2);
}
