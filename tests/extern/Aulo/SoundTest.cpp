/*
 * Checks the playback state, parameter bits and source switching of Aulo sounds without an audio
 * device. Small doubles take the place of a voice, a stream provider and a PCM source: they
 * override the virtual hooks with counters or recorded arguments, so a test drives the base class
 * and then reads what reached the double. The provider and the PCM source keep state from one call
 * to the next, so the order of steps inside a table matters. The last tests read a PCM source
 * first as a format record and then as an endless stream.
 */
#include "AuloEngine/Data/AudioBuffer.h"
#include "AuloEngine/Sounds/PCMStreamSource.h"
#include "AuloEngine/Sounds/SoundBase.h"
#include "AuloEngine/Sounds/SoundParams.h"
#include "AuloEngine/Sounds/SoundStreamDataProvider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace aulo;

namespace
{

// The hooks do nothing beyond counting, and createVoice reports success without making a voice.
// voicePlaying stays false in the tests here, so an isPlaying that turns true must come from state
// kept in the base class.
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
    // The byte size is four times the sample count, as for 16-bit data on two channels. pullData
    // delivers nothing, because the switching logic under test needs sizes and a position, not
    // audio.
    explicit CountingProvider(u64 samples) : SoundStreamDataProvider(2), m_samples(samples) {}
    void update(bool) override {}
    u64 pullData(void*, u64) override { return 0; }
    u64 getRemainingByteSize() const override { return 0; }
    u64 getEntireByteSize() const override { return m_samples * 4; }
    u64 getEntireSampleSize() const override { return m_samples; }
    // The position stays 0 here; the tests hand the playing position to the update call as an
    // argument instead.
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
    // Remotes are numbered 0 to 3, so 4 is the first index refused, and the largest u32 (a
    // converted -1) must be refused too.
    EXPECT_FALSE(sound.playOnWiimote(4));
    EXPECT_FALSE(sound.playOnWiimote(0xFFFFFFFFu));
    // The new device set replaces the old one instead of adding to it: with remote2 alone, the
    // classic speakers and remote 1 both drop out.
    sound.setOutDevices(SoundBase::remote2);
    EXPECT_FALSE(sound.playOnClassicSpeakers());
    EXPECT_FALSE(sound.playOnWiimote(1));
    EXPECT_TRUE(sound.playOnWiimote(2));

    EXPECT_FALSE(sound.isPlaying());
    // Just the address of token matters: it is the client data that must come back unchanged, and
    // it is cleared together with the pending flag.
    int token = 0;
    sound.setPendingSyncStart(&token);
    EXPECT_TRUE(sound.isPlaying()) << "a pending start counts as playing";
    EXPECT_EQ(sound.getPendingSyncStartClientData(), &token);
    sound.resetPendingSyncStart();
    EXPECT_FALSE(sound.getIsPendingSyncStart());
    EXPECT_EQ(sound.getPendingSyncStartClientData(), nullptr);
    EXPECT_FALSE(sound.isPlaying());

    // Both callback entry points must end in the virtual start and stop, once each. No voice was
    // created in this test, so the sound still counts as destroyed afterwards.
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
    // The first argument is the music flag and the second the looping flag, so this state holds
    // the music bit alone.
    SoundParams params(true, false);
    EXPECT_EQ(params.getState(), static_cast<u32>(SoundParams::music));
    EXPECT_FALSE(params.isLooping());
    params.setIsLooping(true);
    params.setIsMusic(false);
    EXPECT_EQ(params.getState(), static_cast<u32>(SoundParams::looping));
    // The filter is a mask, so one call can set several bits. Music and looping together give 3,
    // and clearing looping below must leave music set.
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
        // The counts in a step are running totals for its case, not changes since the previous
        // step. That is how a repeated prefetch or switch would show up.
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
    // The switch point lies 8000 samples before the end and the prefetch point 32000 before it,
    // neither going below 0. For 100000 samples that gives 92000 and 68000; for 30000 it gives
    // 22000 and 0. A position at or past the end triggers neither.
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
        // Each case needs a new provider, since the state reached by one case would suppress the
        // requests of the next.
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
    // The prefetch was already made at position 0, so this call adds just the switch, and the same
    // position again does nothing.
    EXPECT_TRUE(provider.udpateAndChangeSourceWhenPossible(23000));
    EXPECT_FALSE(provider.udpateAndChangeSourceWhenPossible(23000));
    provider.resetState();
    EXPECT_EQ(provider.getState(), SoundStreamDataProvider::passedBeginning);
    EXPECT_TRUE(provider.udpateAndChangeSourceWhenPossible(23000)) << "after a reset the next source follows again";
    // One prefetch came from the call at 0 and one from the call after the reset, which passed
    // both points at once.
    EXPECT_EQ(provider.prefetches, 2);
}

namespace
{

// Writes a running count into every slot it is given, at most `limit`
// samples a call; `answer`, when set, replaces the honest byte count.
class RampSource : public PCMStreamSource
{
public:
    explicit RampSource(u32 channels) : PCMStreamSource(channels) {}
    u64 pullSourceBuffer(AudioBuffer& buffer) override
    {
        seenSamples = buffer.m_sampleSize;
        seenChannels = buffer.m_nbChannels;
        seenFormat = buffer.m_format;
        seenOwning = buffer.m_freeBufferOnDelete;
        // A limit below the request imitates a source that runs short. With two channels, 60
        // samples fill 120 slots and are reported as 240 bytes.
        const u64 n = std::min<u64>(buffer.m_sampleSize, limit);
        s16* out = static_cast<s16*>(buffer.m_buffer);
        for (u64 i = 0; i < n * buffer.m_nbChannels; ++i)
            out[i] = static_cast<s16>(next++);
        return answer ? answer : n * 2 * buffer.m_nbChannels;
    }
    u64 limit = ~u64(0);
    // Zero means that the honest count is returned, so this field cannot be used to claim zero
    // bytes.
    u64 answer = 0;
    u64 seenSamples = 0;
    u64 seenChannels = 0;
    // The format and ownership start at values the test does not expect, so a pull that never
    // reached the source would fail the checks.
    AudioBuffer::Format seenFormat = AudioBuffer::float32;
    bool seenOwning = true;
    // The count runs on across pulls, so a sample's value tells how many slots were written before
    // it.
    int next = 0;
};

} // namespace

TEST(AuloPcmStreamSource, FormatRecordForOneAndTwoChannels)
{
    for (u32 n : {1u, 2u})
    {
        SCOPED_TRACE(n);
        RampSource source(n);
        const WaveData& wave = source;
        tWAVEFORMATEX f{};
        ASSERT_TRUE(wave.getFormat(f)) << "readable like a container's record";
        EXPECT_EQ(f.wFormatTag, WaveData::formatPcm16);
        EXPECT_EQ(f.nChannels, n);
        EXPECT_EQ(f.nSamplesPerSec, 32000u);
        // At 32000 samples a second and two bytes per channel, mono needs 64000 bytes a second in
        // blocks of 2, and stereo 128000 in blocks of 4.
        EXPECT_EQ(f.nAvgBytesPerSec, 64000u * n);
        EXPECT_EQ(f.nBlockAlign, 2 * n);
        EXPECT_EQ(f.wBitsPerSample, 16u);
        EXPECT_EQ(f.cbSize, 0u);
        // The record's standard fields take 18 bytes, and padding to a four-byte boundary makes
        // 20. Unlike a container, the source has no sample chunks to offer, so other names, and a
        // null name, give nothing.
        EXPECT_EQ(wave.getChunkSize("fmt "), 20u);
        EXPECT_EQ(wave.getChunkData("datS"), nullptr);
        EXPECT_EQ(wave.getChunkSize("data"), 0u);
        EXPECT_EQ(wave.getChunkData(nullptr), nullptr);
    }
}

TEST(AuloPcmStreamSource, PullsWholeFramesCountsThemAndHasNoEnd)
{
    RampSource source(2);
    std::vector<s16> buffer(1000, -1);
    const struct
    {
        u64 bytes, limit, answer;
        u64 expectedBytes, expectedPosition;
    } pulls[] = {
        {1003, ~u64(0), 0, 1000, 250},   // a partial frame is not asked for
        {400, 60, 0, 240, 310},          // the source gave fewer samples
        {3, ~u64(0), 0, 0, 310},         // less than one frame
        {800, ~u64(0), 1u << 20, 800, 510}, // a source that claims too much is held to the buffer
    };
    // All rows pull from the same source, so expectedPosition adds up: 250, then 60 more, then
    // none, then 200 more makes 510.
    for (const auto& p : pulls)
    {
        SCOPED_TRACE(p.bytes);
        source.limit = p.limit;
        source.answer = p.answer;
        EXPECT_EQ(source.pullData(buffer.data(), p.bytes), p.expectedBytes);
        // The source is asked for whole frames of four bytes. For 3 bytes it still gets a call,
        // with a sample count of 0.
        EXPECT_EQ(source.seenSamples, p.bytes / 4);
        EXPECT_EQ(source.seenChannels, 2u);
        EXPECT_EQ(source.seenFormat, AudioBuffer::pcm16);
        EXPECT_FALSE(source.seenOwning) << "the voice's buffer stays the voice's";
        EXPECT_EQ(source.getCurrentSamplePosition(), p.expectedPosition);
    }
    // The earlier pulls wrote 250 and 60 stereo frames, that is 500 and 120 slots, so the last
    // pull starts at 620.
    EXPECT_EQ(buffer[0], 500 + 120) << "each pull writes from the start of the buffer";

    const u64 endless = u64(1) << 48;
    EXPECT_EQ(source.getRemainingByteSize(), endless);
    EXPECT_EQ(source.getEntireByteSize(), endless);
    EXPECT_EQ(source.getEntireSampleSize(), endless);
    EXPECT_FALSE(source.isReadyToStart());
    EXPECT_EQ(source.getClientData(), 0u);
    EXPECT_EQ(source.getByteBlockPosition(10), 40u);
    EXPECT_TRUE(source.isFirstBuffer(0));
    EXPECT_FALSE(source.isFirstBuffer(1));
    // The result equals 100 less the 40 bytes that ten stereo frames occupy.
    EXPECT_EQ(source.getSampleOffsetInBuffer(10, 100), 60u);
    EXPECT_FALSE(source.udpateAndChangeSourceWhenPossible(1000000)) << "an endless source never switches";
}
