#include "AxTestSupport.h"

#include "platform/ax/AxDsp.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <future>
#include <thread>

namespace
{
using axtest::AxFixture;

// Coefficient pairs (5.11 fixed point) whose predictions are easy by hand:
// 0 none, 1 y1, 2 2y1 - y2, 3 (y1 + y2) / 2, 4 -y1, 5 1.46y1 - 0.73y2, 6 y1 / 4, 7 y2.
constexpr s16 COEFFICIENTS[16] = {0, 0, 2048, 0, 4096, -2048, 1024, 1024, -2048, 0, 3000, -1500, 512, 0, 0, 2048};

struct SampleCase
{
    u8 predictorScale;
    s32 nibble;
    s16 history1, history2;
    s16 expected;
};

// (nibble * scale * 2048 + 1024 + c1 * y1 + c2 * y2) >> 11, saturated.
const SampleCase SAMPLE_CASES[] = {
    {0x00, 3, 0, 0, 3},             // pair 0, smallest scale
    {0x00, -8, 0, 0, -8},           // -15360 >> 11 rounds down
    {0x1C, 7, 100, 0, 28772},       // pair 1, scale 4096
    {0x1C, 7, 5000, 0, 32767},      // saturates up
    {0x1C, -8, -1000, 0, -32768},   // saturates down
    {0x2F, 1, 0, 0, 32767},         // largest scale alone passes full scale
    {0x2F, -1, 0, 0, -32768},       // largest scale, exactly full scale
    {0x23, 2, 300, 100, 516},       // pair 2: 16 + 600 - 100, half rounds down
    {0x30, 0, 301, 100, 201},       // pair 3: (301 + 100) / 2 + 1/2
    {0x41, 5, 1234, 9, -1224},      // pair 4: 10 - 1234 - 1/2
    {0x50, 0, 2048, 2048, 1500},    // pair 5
    {0x60, -3, -4000, 0, -1003},    // pair 6: -3 - 1000 - 1/2
    {0x7B, 1, 7, -300, 1748},       // pair 7, scale 2048: 2048 - 300
};

TEST(AxAdpcmDecoder, HandComputedSamplesForEveryPredictorAndScale)
{
    for (const SampleCase& c : SAMPLE_CASES)
    {
        s16 h1 = c.history1, h2 = c.history2;
        const s16 got = ax::dsp::decodeAdpcmSample(c.nibble, c.predictorScale, COEFFICIENTS, h1, h2);
        EXPECT_EQ(got, c.expected) << "ps 0x" << std::hex << int(c.predictorScale) << std::dec << " nibble " << c.nibble;
        EXPECT_EQ(h1, c.expected);
        EXPECT_EQ(h2, c.history1);
    }
}

TEST(AxAdpcmDecoder, HistoryCarriesAcrossFrames)
{
    // Pair 1 (y = code + y1) with code +1 everywhere: a ramp through both frames.
    const u8 frame[8] = {0x10, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11};
    s16 h1 = 0, h2 = 0, out[14];
    ax::dsp::decodeAdpcmFrame(frame, COEFFICIENTS, h1, h2, out);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(out[i], i + 1);
    ax::dsp::decodeAdpcmFrame(frame, COEFFICIENTS, h1, h2, out);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(out[i], 15 + i);
    EXPECT_EQ(h1, 28);
    EXPECT_EQ(h2, 27);
    // High nibble first, and 0x8..0xF are negative codes.
    const u8 signs[8] = {0x00, 0x7F, 0x80, 0, 0, 0, 0, 0};
    h1 = h2 = 0;
    ax::dsp::decodeAdpcmFrame(signs, COEFFICIENTS, h1, h2, out);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], -1);
    EXPECT_EQ(out[2], -8);
    EXPECT_EQ(out[3], 0);
}

TEST_F(AxFixture, AdpcmVoicePlaysWhatTheDecoderComputes)
{
    // Ten frames of varied headers and codes from a small generator.
    std::vector<u8> data(80);
    u32 seed = 12345;
    for (size_t i = 0; i < data.size(); ++i)
    {
        seed = seed * 1103515245u + 12345u;
        data[i] = u8(seed >> 16);
        if (i % 8 == 0)
            data[i] = u8(((seed >> 8) & 0x70) | ((seed >> 4) % 12));
    }
    std::vector<s16> expected;
    s16 h1 = 0, h2 = 0;
    for (size_t f = 0; f < 10; ++f)
    {
        s16 out[14];
        ax::dsp::decodeAdpcmFrame(&data[f * 8], COEFFICIENTS, h1, h2, out);
        expected.insert(expected.end(), out, out + 14);
    }
    ax::Voice* v = adpcmVoice(data, COEFFICIENTS, ax::VoiceType_Normal, false, 2, 10 * 16 - 1);
    ASSERT_TRUE(ax::runFrames(2));
    const std::vector<s16> left = leftChannel(ax::takeMainCapture());
    ASSERT_GE(left.size(), expected.size());
    EXPECT_EQ(std::vector<s16>(left.begin(), left.begin() + long(expected.size())), expected);
    for (size_t i = expected.size(); i < left.size(); ++i)
        ASSERT_EQ(left[i], 0) << "sample " << i << " after the end";
    EXPECT_EQ(ax::getVoiceState(v), ax::VoiceState_Stopped);
}

std::vector<s16> sine(u32 count, f64 frequency, f64 amplitude)
{
    std::vector<s16> s(count);
    for (u32 i = 0; i < count; ++i)
        s[i] = s16(std::lround(amplitude * std::sin(2.0 * M_PI * frequency * i / ax::SAMPLE_RATE)));
    return s;
}

TEST_F(AxFixture, PcmLevelsAreExactAtUnityAndHalves)
{
    struct LevelCase
    {
        u16 envelope;
        u16 mixLeft;
        u16 mixRight;
        s32 (*expect)(s32);
    };
    const LevelCase cases[] = {
        {ax::UNITY, ax::UNITY, ax::UNITY, [](s32 x) { return x; }},
        {ax::UNITY, 0x4000, 0x4000, [](s32 x) { return x >> 1; }},
        {0x4000, ax::UNITY, ax::UNITY, [](s32 x) { return x >> 1; }},
        {ax::UNITY, 0, 0, [](s32) { return 0; }},
    };
    const std::vector<s16> tone = sine(480, 1000.0, 20000.0);
    for (const LevelCase& c : cases)
    {
        ax::Voice* v = pcmVoice(tone);
        ax::setVoiceEnvelope(v, {c.envelope, 0});
        ax::Mix mix;
        mix.left = c.mixLeft;
        mix.right = c.mixRight;
        ax::setVoiceMix(v, mix);
        ax::takeMainCapture();
        ASSERT_TRUE(ax::runFrames(5));
        const std::vector<s16> out = ax::takeMainCapture();
        ASSERT_EQ(out.size(), tone.size() * 2);
        for (size_t i = 0; i < tone.size(); ++i)
        {
            ASSERT_EQ(out[2 * i], c.expect(tone[i])) << "left " << i << " envelope " << c.envelope;
            ASSERT_EQ(out[2 * i + 1], c.expect(tone[i])) << "right " << i;
        }
        ax::freeVoice(v);
    }
}

TEST_F(AxFixture, EnvelopeDeltaRampsTheVolume)
{
    ax::Voice* v = pcmVoice(std::vector<s16>(96, 10000));
    ax::setVoiceEnvelope(v, {0x8000, -0x100});
    ASSERT_TRUE(ax::runFrames(1));
    const std::vector<s16> left = leftChannel(ax::takeMainCapture());
    for (u32 i = 0; i < 96; ++i)
        ASSERT_EQ(left[i], (10000 * s32(0x8000 - 0x100 * i)) >> 15) << i;
}

TEST_F(AxFixture, OneShotEndsStoppedAndLoopsJumpToTheLoopAddress)
{
    std::vector<s16> ramp(10);
    for (int i = 0; i < 10; ++i)
        ramp[size_t(i)] = s16(100 * (i + 1));
    ax::Voice* once = pcmVoice(ramp);
    const u32 start = ax::getVoiceCurrentAddress(once);
    ASSERT_TRUE(ax::runFrames(1));
    std::vector<s16> left = leftChannel(ax::takeMainCapture());
    for (int i = 0; i < 96; ++i)
        ASSERT_EQ(left[size_t(i)], i < 10 ? ramp[size_t(i)] : 0) << i;
    EXPECT_EQ(ax::getVoiceState(once), ax::VoiceState_Stopped);
    // It stays on its last sample, as the engine reads it back.
    EXPECT_EQ(ax::getVoiceCurrentAddress(once), start + 9);
    ax::freeVoice(once);

    ax::Voice* looping = pcmVoice(ramp, true, 4);
    ASSERT_TRUE(ax::runFrames(1));
    left = leftChannel(ax::takeMainCapture());
    for (int i = 0; i < 96; ++i)
    {
        const int source = i < 10 ? i : 4 + (i - 10) % 6;
        ASSERT_EQ(left[size_t(i)], ramp[size_t(source)]) << i;
    }
    EXPECT_EQ(ax::getVoiceState(looping), ax::VoiceState_Running);
}

TEST_F(AxFixture, AdpcmLoopReloadsContextOnNormalVoicesAndKeepsHistoryOnStreams)
{
    // Two frames of pair 1 (y = 1 + y1): a ramp; the loop is the second frame.
    std::vector<u8> data = {0x10, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                            0x10, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11};
    struct LoopCase
    {
        ax::VoiceType type;
        s16 afterFirstPass[3];
    };
    // Normal: the loop context (y1 = 1000) comes back at every pass. Stream:
    // the ramp runs on, and the predictor byte is read at the loop (the loop
    // context's own, pair 0, would flatten it).
    const LoopCase cases[] = {
        {ax::VoiceType_Normal, {1001, 1002, 1001}},
        {ax::VoiceType_Stream, {29, 30, 43}},
    };
    for (const LoopCase& c : cases)
    {
        // The loop context's predictor (pair 0) is what a stream must not use.
        const ax::AdpcmLoop context = {u16(c.type == ax::VoiceType_Normal ? 0x10 : 0x00), 1000, 0};
        ax::Voice* v = adpcmVoice(data, COEFFICIENTS, c.type, true, 18, 31, context);
        ASSERT_TRUE(ax::runFrames(1));
        const std::vector<s16> left = leftChannel(ax::takeMainCapture());
        for (int i = 0; i < 28; ++i)
            ASSERT_EQ(left[size_t(i)], i + 1) << i;
        EXPECT_EQ(left[28], c.afterFirstPass[0]) << "type " << c.type;
        EXPECT_EQ(left[29], c.afterFirstPass[1]);
        EXPECT_EQ(left[42], c.afterFirstPass[2]);
        ax::freeVoice(v);
    }
}

TEST_F(AxFixture, LowPassLowersAToneAsItsCoefficientsPredict)
{
    // A 1 kHz low-pass (Q 0.707) at 32 kHz in 2.14 fixed point, feedback negated.
    const f64 w = 2.0 * M_PI * 1000.0 / 32000.0;
    const f64 alpha = std::sin(w) / (2.0 * 0.7071);
    const f64 a0 = 1.0 + alpha;
    const f64 real[5] = {(1 - std::cos(w)) / 2 / a0, (1 - std::cos(w)) / a0, (1 - std::cos(w)) / 2 / a0,
                         2 * std::cos(w) / a0, -(1 - alpha) / a0};
    s16 q[5];
    for (int i = 0; i < 5; ++i)
        q[i] = s16(std::lround(real[i] * 16384.0));
    // The gain at 5 kHz of the quantised filter.
    const std::complex<f64> z1 = std::polar(1.0, -2.0 * M_PI * 5000.0 / 32000.0);
    const std::complex<f64> z2 = z1 * z1;
    const f64 c[5] = {f64(q[0]), f64(q[1]), f64(q[2]), f64(q[3]), f64(q[4])};
    const f64 predicted = std::abs((c[0] + c[1] * z1 + c[2] * z2) / (16384.0 - c[3] * z1 - c[4] * z2));
    ASSERT_LT(predicted, 0.1);

    const std::vector<s16> tone = sine(96 * 40, 5000.0, 16000.0);
    ax::Voice* v = pcmVoice(tone);
    ax::Biquad bq;
    bq.on = true;
    bq.b0 = q[0];
    bq.b1 = q[1];
    bq.b2 = q[2];
    bq.a1 = q[3];
    bq.a2 = q[4];
    ax::setVoiceBiquad(v, bq);
    ASSERT_TRUE(ax::runFrames(40));
    const std::vector<s16> left = leftChannel(ax::takeMainCapture());
    // After the filter settles (the second half), compare the RMS levels.
    f64 in = 0, out = 0;
    for (size_t i = tone.size() / 2; i < tone.size(); ++i)
    {
        in += f64(tone[i]) * tone[i];
        out += f64(left[i]) * left[i];
    }
    const f64 gain = std::sqrt(out / in);
    EXPECT_NEAR(gain, predicted, predicted * 0.03) << "measured " << gain << " predicted " << predicted;
    // The history is kept between frames.
    const ax::Biquad after = ax::getVoiceBiquad(v);
    EXPECT_EQ(after.y1, left[tone.size() - 1]);
}

TEST_F(AxFixture, MainMixSaturatesAndCountsClippedSamples)
{
    for (const s16 level : {s16(30000), s16(-30000)})
    {
        ax::Voice* a = pcmVoice(std::vector<s16>(96, level));
        ax::Voice* b = pcmVoice(std::vector<s16>(96, level));
        ax::resetCounters();
        ASSERT_TRUE(ax::runFrames(1));
        const std::vector<s16> out = ax::takeMainCapture();
        for (const s16 sample : out)
            ASSERT_EQ(sample, level > 0 ? 32767 : -32768);
        EXPECT_EQ(ax::getCounters().clippedSamples, 192u);
        EXPECT_EQ(ax::getCounters().voicesLastFrame, 2u);
        ax::freeVoice(a);
        ax::freeVoice(b);
    }
}

} // namespace
