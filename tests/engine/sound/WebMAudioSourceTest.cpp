#include "engine/sound/WebMAudioSource.h"

#include "AuloEngine/Data/AudioBuffer.h"
#include "engine/sound/PCMSourceManager.h"
#include "engine/sound/SoundConfig_Template.h"
#include "engine/sound/SoundManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{

using namespace QAN;

// A configuration with the given PCM sources, built in memory.
struct PCMSources
{
    SoundConfig_Template config;
    SoundManager sound;
    PCMSourceManager manager;
    explicit PCMSources(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
        {
            PCMSourceDef def;
            def.m_name = StringID(name);
            def.m_nbChannels = 2;
            config.m_pcmSourceDefs.push_back(def);
        }
        manager.init(&config, sound);
    }
};

// Pulls `frames` stereo frames; answers the bytes the source gave.
u64 pull(WebMAudioSource& source, std::vector<s16>& out, u32 frames)
{
    out.assign(size_t(frames) * 2, 0);
    return source.pullData(out.data(), u64(frames) * 4);
}

// Writes a whole stereo block and announces it, as the consumer does once the
// decoder's packet is back on the main thread.
u32 feed(WebMAudioSource& source, const std::vector<f32>& left, const std::vector<f32>& right, size_t begin, size_t count)
{
    const f32* channels[2] = {left.data() + begin, right.data() + begin};
    const u32 written = source.writeAudioData(channels, static_cast<u32>(count));
    vector<u32> sizes;
    sizes.push_back(written);
    source.update(sizes);
    return written;
}

TEST(PCMSourceManagerTest, OneInstancePerDefinitionInOrderFoundByName)
{
    PCMSources s{"video", "voice", "video"};
    ASSERT_EQ(s.manager.getSources().size(), 3u);
    EXPECT_EQ(s.manager.getSources()[0]->m_name, StringID("video"));
    EXPECT_EQ(s.manager.getSources()[1]->m_name, StringID("voice"));
    // The first of two namesakes.
    EXPECT_EQ(s.manager.getInstance(StringID("video")), s.manager.getSources()[0]);
    EXPECT_EQ(s.manager.getInstance(StringID("karaoke")), nullptr);
    s.manager.init(nullptr, s.sound);
    EXPECT_TRUE(s.manager.getSources().empty());
}

TEST(PCMSourceManagerTest, PlayPositionsArePublishedIn48kHzSamples)
{
    PCMSources s{"video"};
    PCMSourceInstance* video = s.manager.getInstance(StringID("video"));
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->getCurrentSamplePosition48kHz(), 0u) << "a fresh source starts at 0";
    const struct
    {
        u64 mixer;
        u32 published;
    } cases[] = {
        {32000, 48000},
        {1, 1},     // 1.5 truncated
        {3, 4},     // 4.5 truncated
        {u64(1) << 32, 0x80000000u}, // 2^32 x 1.5 kept to 32 bits: 2^31 + 2^32 wraps to 2^31
    };
    for (const auto& c : cases)
    {
        video->audioCallbackUpdateStreamPosition(nullptr, c.mixer);
        s.manager.update(0.016f);
        EXPECT_EQ(video->getCurrentSamplePosition48kHz(), c.published) << c.mixer;
    }
}

TEST(WebMAudioSourceTest, ConversionPitchAndSampleConversion)
{
    PCMSources s{"video"};
    WebMAudioSource source;
    EXPECT_FALSE(source.create(0, &s.manager)) << "a rate of 0 would never advance the resampler";
    ASSERT_TRUE(source.create(48000, &s.manager));
    EXPECT_EQ(source.getConversionPitch(), 1.5f);
    EXPECT_EQ(source.getCapacity(), 128000u);
    EXPECT_EQ(source.getPCMSourceInstance(), s.manager.getInstance(StringID("video")));
    ASSERT_TRUE(source.create(32000, &s.manager));
    EXPECT_EQ(source.getConversionPitch(), 1.0f);

    const struct
    {
        f32 in;
        s16 out;
    } cases[] = {{1.0f, 32767}, {-1.0f, -32767}, {1.5f, 32767}, {-1.5f, -32767}, {0.5f, 16383},
                 {-0.5f, -16383}, {0.0f, 0}, {NAN, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(WebMAudioSource::toSample(c.in), c.out) << c.in;

    // Without a "video" source the sound is still taken, just never heard.
    PCMSources none{"voice"};
    ASSERT_TRUE(source.create(32000, &none.manager));
    EXPECT_EQ(source.getPCMSourceInstance(), nullptr);
}

TEST(WebMAudioSourceTest, PreRollOfTwoRequestsThenUnderrunsGiveNothing)
{
    PCMSources s{"video"};
    WebMAudioSource source;
    ASSERT_TRUE(source.create(32000, &s.manager));
    const u32 n = 256;
    std::vector<f32> ramp(4 * n);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = f32(i) / 32767.0f;
    std::vector<s16> out;

    ASSERT_EQ(feed(source, ramp, ramp, 0, 2 * n - 1), 2 * n - 1);
    EXPECT_EQ(pull(source, out, n), 0u) << "one frame short of two requests";
    EXPECT_TRUE(source.isReadyToPlay());
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(source.getReadSampleSize(), 2 * n - 1);
    EXPECT_EQ(source.getCurrentSamplePosition(), 0u);

    feed(source, ramp, ramp, 2 * n - 1, 1);
    ASSERT_EQ(pull(source, out, n), u64(n) * 4) << "exactly two requests play";
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2 * (n - 1) + 1], WebMAudioSource::toSample(ramp[n - 1]));
    EXPECT_EQ(source.getCurrentSamplePosition(), n);
    ASSERT_EQ(pull(source, out, n), u64(n) * 4);
    EXPECT_EQ(out[0], WebMAudioSource::toSample(ramp[n]));

    // Started: one frame short of a request is an underrun that keeps the frames.
    feed(source, ramp, ramp, 2 * n, n - 1);
    EXPECT_EQ(pull(source, out, n), 0u);
    EXPECT_EQ(source.getReadSampleSize(), n - 1);
    feed(source, ramp, ramp, 3 * n - 1, 1);
    ASSERT_EQ(pull(source, out, n), u64(n) * 4);
    EXPECT_EQ(out[0], WebMAudioSource::toSample(ramp[2 * n]));
    EXPECT_EQ(source.getReadSampleSize(), 0u);
}

TEST(WebMAudioSourceTest, TheRingWrapsWithoutLosingAFrame)
{
    PCMSources s{"video"};
    WebMAudioSource source;
    ASSERT_TRUE(source.create(32000, &s.manager));
    const u32 cap = source.getCapacity();
    // Values that tell frames apart across the whole ring and more.
    std::vector<f32> left(cap + 1000), right(cap + 1000);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = f32(i % 30000) / 32767.0f;
        right[i] = -left[i];
    }
    ASSERT_EQ(feed(source, left, right, 0, cap - 1), cap - 1);
    std::vector<s16> out;
    const u32 n = 1000;
    for (u32 i = 0; i < 3; ++i)
        ASSERT_EQ(pull(source, out, n), u64(n) * 4);
    // This write ends at the last frame, the next one starts at 0.
    ASSERT_EQ(feed(source, left, right, cap - 1, 1), 1u);
    EXPECT_EQ(source.getWriteSamplePosition(), 0u);
    ASSERT_EQ(feed(source, left, right, cap, 1000), 1000u);
    EXPECT_EQ(source.getWriteSamplePosition(), 1000u);

    u32 next = 3 * n;
    while (source.getReadSampleSize() >= n)
    {
        ASSERT_EQ(pull(source, out, n), u64(n) * 4);
        for (u32 f = 0; f < n; ++f, ++next)
        {
            ASSERT_EQ(out[2 * f], WebMAudioSource::toSample(left[next])) << "frame " << next;
            ASSERT_EQ(out[2 * f + 1], WebMAudioSource::toSample(right[next])) << "frame " << next;
        }
    }
    EXPECT_EQ(next, cap + 1000);
}

// Output frame k of the linear rule, computed from the whole input: the
// point k x (rate / 32000) between the two input frames around it.
std::vector<s16> resampleIndependently(const std::vector<f32>& in, u32 rate)
{
    std::vector<s16> out;
    const f64 step = f64(rate) / 32000.0;
    for (u64 k = 0;; ++k)
    {
        const f64 t = f64(k) * step;
        const u64 i = u64(std::floor(t));
        if (i + 1 >= in.size())
            break;
        const f64 w = t - f64(i);
        out.push_back(WebMAudioSource::toSample(f32((1.0 - w) * in[i] + w * in[i + 1])));
    }
    return out;
}

TEST(WebMAudioSourceTest, PulledSoundIsTheClipResampledLinearlyWhateverTheBlockSizes)
{
    const u32 rates[] = {48000, 44100, 32000, 22050, 11025};
    for (u32 rate : rates)
    {
        PCMSources s{"video"};
        WebMAudioSource source;
        ASSERT_TRUE(source.create(rate, &s.manager));
        std::vector<f32> left(rate / 4), right(rate / 4);
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = 0.8f * f32(std::sin(f64(i) * 0.01));
            right[i] = 0.5f * f32(std::cos(f64(i) * 0.037));
        }
        // Decoder blocks of uneven sizes, as Vorbis hands them over.
        const size_t blocks[] = {1, 127, 1024, 64, 333, 2048, 7};
        size_t at = 0;
        for (size_t b = 0; at < left.size(); ++b)
        {
            const size_t count = std::min(blocks[b % 7], left.size() - at);
            feed(source, left, right, at, count);
            at += count;
        }
        const std::vector<s16> wantL = resampleIndependently(left, rate);
        const std::vector<s16> wantR = resampleIndependently(right, rate);
        std::vector<s16> got;
        const u32 n = 100;
        std::vector<s16> out;
        while (pull(source, out, n) != 0)
            got.insert(got.end(), out.begin(), out.end());
        ASSERT_GE(got.size() / 2 + n, wantL.size()) << rate;
        // The source may hold one frame more than the reference: it emits a
        // frame lying exactly on the last input frame.
        for (size_t k = 0; k < std::min(got.size() / 2, wantL.size()); ++k)
        {
            // The resampler steps its position by sums, the reference by
            // products: one step of rounding apart at most.
            ASSERT_LE(std::abs(got[2 * k] - wantL[k]), 1) << rate << " frame " << k;
            ASSERT_LE(std::abs(got[2 * k + 1] - wantR[k]), 1) << rate << " frame " << k;
        }
    }
}

TEST(WebMAudioSourceTest, ALowRateClipNeverOverrunsTheRing)
{
    PCMSources s{"video"};
    WebMAudioSource source;
    ASSERT_TRUE(source.create(22050, &s.manager));
    // More than the ring holds once resampled: 100000 frames at 22.05 kHz
    // become about 145000 at 32 kHz.
    std::vector<f32> left(100000), right(100000);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = right[i] = f32(i % 1000) / 1000.0f;
    const f32* channels[2] = {left.data(), right.data()};
    const u32 first = source.writeAudioData(channels, 50000);
    EXPECT_EQ(source.getFreeSampleSize(), source.getCapacity() - first);
    std::vector<s16> out;
    // Nothing announced yet, so nothing plays, and the writer still respects
    // the frames it has not announced.
    EXPECT_EQ(pull(source, out, 100), 0u);
    const u32 second = source.writeAudioData(channels, 50000);
    EXPECT_EQ(u64(first) + second, source.getCapacity()) << "the writer stops at the free space";
    EXPECT_GT(source.getDroppedFrames(), 0u);
    EXPECT_EQ(source.getFreeSampleSize(), 0u);
    vector<u32> sizes;
    sizes.push_back(first);
    sizes.push_back(second + 5000); // more than was written is not believed
    source.update(sizes);
    EXPECT_EQ(source.getReadSampleSize(), source.getCapacity());
    // The first frames survive unharmed: frame 0 is sample 0.
    ASSERT_EQ(pull(source, out, 100), 400u);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(source.getFreeSampleSize(), 100u);
}

// The decoder thread writes while the main thread announces what came
// before: each write still answers the frames it wrote, so no packet's
// sound is announced late (or a count wrapped round) under that race.
TEST(WebMAudioSourceTest, EachWriteAnswersItsOwnFramesWhileEarlierOnesAreAnnounced)
{
    const std::vector<f32> left(1024, 0.25f), right(1024, -0.25f);
    const f32* channels[2] = {left.data(), right.data()};
    constexpr u32 PACKETS = 60;
    std::vector<u32> expected;
    {
        PCMSources s{"video"};
        WebMAudioSource alone;
        ASSERT_TRUE(alone.create(44100, &s.manager));
        for (u32 i = 0; i < PACKETS; ++i)
            expected.push_back(alone.writeAudioData(channels, 1024));
    }
    PCMSources s{"video"};
    WebMAudioSource source;
    ASSERT_TRUE(source.create(44100, &s.manager));
    std::vector<u32> answered(PACKETS, 0);
    std::atomic<u32> done{0};
    std::thread decoder([&] {
        for (u32 i = 0; i < PACKETS; ++i)
        {
            answered[i] = source.writeAudioData(channels, 1024);
            done.store(i + 1, std::memory_order_release);
        }
    });
    // The main thread announces each packet as soon as it is back, while
    // the next one is being written.
    for (u32 announced = 0; announced < PACKETS;)
    {
        const u32 back = done.load(std::memory_order_acquire);
        vector<u32> sizes;
        for (; announced < back; ++announced)
            sizes.push_back(answered[announced]);
        source.update(sizes);
    }
    decoder.join();
    EXPECT_EQ(answered, expected);
    u64 total = 0;
    for (u32 n : expected)
        total += n;
    EXPECT_EQ(source.getReadSampleSize(), total) << "every written frame announced";
}

} // namespace
