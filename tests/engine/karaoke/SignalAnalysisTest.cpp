#include "KaraokeTestSupport.h"

#include "engine/karaoke/LiveSignalDataPoint.h"
#include "engine/karaoke/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{

using KaraokeScoring::LiveSignalDataPoint;
using KaraokeScoring::SignalAnalysis;

TEST(SignalAnalysis, SemitoneAndOctaveArithmetic)
{
    struct IndexCase
    {
        f32 pitch;
        f32 index;
    };
    for (const IndexCase& c : {IndexCase{440.0f, 0.0f}, IndexCase{880.0f, 12.0f}, IndexCase{0.0f, -100.0f},
                               IndexCase{-5.0f, 0.0f}, IndexCase{220.0f, -12.0f}, IndexCase{466.1638f, 1.0f}})
        EXPECT_NEAR(SignalAnalysis::PitchToSemitoneContinuousIndex(c.pitch), c.index, 1e-5f) << c.pitch;

    struct OctaveCase
    {
        f32 a, b, tolerance;
        bool octave;
    };
    for (const OctaveCase& c : {OctaveCase{440.0f, 220.0f, 1.3f, true}, OctaveCase{440.0f, 415.3f, 1.3f, false},
                                OctaveCase{440.0f, 233.0f, 1.8f, true}, OctaveCase{440.0f, 435.0f, 1.8f, false},
                                OctaveCase{440.0f, 1760.0f, 0.1f, true}})
        EXPECT_EQ(SignalAnalysis::OctaveDifferenceBetweenPitches(c.a, c.b, c.tolerance), c.octave)
            << c.a << " vs " << c.b << " tolerance " << c.tolerance;

    struct MoveCase
    {
        f32 pitch, target, result;
    };
    for (const MoveCase& c : {MoveCase{880.0f, 220.0f, 220.0f}, MoveCase{300.0f, 220.0f, 300.0f},
                              MoveCase{110.0f, 440.0f, 440.0f}, MoveCase{600.0f, 220.0f, 300.0f}})
        EXPECT_NEAR(SignalAnalysis::MoveByOctaveNearestToTargetPitch(c.pitch, c.target), c.result, 1e-3f)
            << c.pitch << " to " << c.target;

    EXPECT_NEAR(SignalAnalysis::SlidePitch(440.0f, 12.0f), 880.0f, 1e-3f);
    EXPECT_NEAR(SignalAnalysis::SlidePitch(440.0f, -12.0f), 220.0f, 1e-3f);
    EXPECT_NEAR(SignalAnalysis::PitchDifferenceInSemitones(880.0f, 440.0f), 12.0f, 1e-5f);
}

TEST(SignalAnalysis, SineTableAndLookup)
{
    // The polynomial stays within 2e-4 of the sine; the lookup truncates the
    // angle to a table step (pi / 1024), toward zero on both sides.
    for (s32 j = 0; j < SignalAnalysis::SineTableSize; j += 7)
        EXPECT_NEAR(SignalAnalysis::SineTableEntry(j), std::sin(M_PI * j / 1024.0), 2e-4) << j;
    const f64 step = M_PI / 1024.0;
    for (f32 angle : {0.0f, 0.3f, 1.5f, 3.0f, 4.0f, 6.2f, -0.3f, -1.5f, -3.0f, -6.2f, 9.0f, -9.0f})
    {
        f32 s = 0.0f;
        f32 c = 0.0f;
        SignalAnalysis::TableSinCos(angle, s, c);
        const f64 truncated = std::trunc(angle / step) * step;
        EXPECT_NEAR(s, std::sin(truncated), 2e-4) << angle;
        EXPECT_NEAR(c, std::cos(truncated), 2e-4) << angle;
    }
    // Less than one step below zero truncates to 0: sin 0, from entry 0
    // (not the float after the table).
    f32 s = 1.0f;
    f32 c = 0.0f;
    SignalAnalysis::TableSinCos(-0.5f * static_cast<f32>(step), s, c);
    EXPECT_EQ(s, SignalAnalysis::SineTableEntry(0));
    EXPECT_NEAR(c, 1.0f, 2e-4f);
}

// The transform of real x by the definition, in double precision.
void naiveDft(const std::vector<f32>& x, std::vector<f64>& re, std::vector<f64>& im)
{
    const size_t n = x.size();
    re.assign(n, 0.0);
    im.assign(n, 0.0);
    for (size_t k = 0; k < n; ++k)
        for (size_t t = 0; t < n; ++t)
        {
            const f64 a = -2.0 * M_PI * static_cast<f64>((k * t) % n) / static_cast<f64>(n);
            re[k] += x[t] * std::cos(a);
            im[k] += x[t] * std::sin(a);
        }
}

TEST(SignalAnalysis, TableFftMatchesTheDefinition)
{
    // The twiddles come from a 2048-step table with the angle truncated, so
    // each is off by up to one step (0.003 rad); over log2(n) stages that
    // stays below 1.5 % of the signal's norm sqrt(n * sum x^2).
    std::mt19937 random(44);
    std::uniform_real_distribution<f32> value(-1000.0f, 1000.0f);
    for (s32 n = 1; n <= 2048; n *= 2)
    {
        std::vector<f32> x(static_cast<size_t>(n));
        f64 energy = 0.0;
        for (f32& v : x)
        {
            v = value(random);
            energy += static_cast<f64>(v) * v;
        }
        std::vector<f32> re(static_cast<size_t>(n)), im(static_cast<size_t>(n));
        SignalAnalysis::DITFFT2(x.data(), n, 0, 1, 0, re.data(), im.data(), 0);
        std::vector<f64> wantRe, wantIm;
        naiveDft(x, wantRe, wantIm);
        const f64 norm = std::sqrt(n * energy);
        f64 worst = 0.0;
        for (s32 k = 0; k < n; ++k)
            worst = std::max(worst, std::hypot(re[k] - wantRe[k], im[k] - wantIm[k]));
        EXPECT_LT(worst / norm, 0.015) << "n = " << n;

        // Inverse of the forward transform: n times the input, unscaled.
        std::vector<f32> backRe(static_cast<size_t>(n)), backIm(static_cast<size_t>(n));
        // The routine transforms real input, so the inverse is taken of the
        // real and imaginary parts apart and recombined.
        std::vector<f32> imRe(static_cast<size_t>(n)), imIm(static_cast<size_t>(n));
        SignalAnalysis::DITFFT2(re.data(), n, 0, 1, 0, backRe.data(), backIm.data(), 1);
        SignalAnalysis::DITFFT2(im.data(), n, 0, 1, 0, imRe.data(), imIm.data(), 1);
        f64 worstBack = 0.0;
        for (s32 k = 0; k < n; ++k)
        {
            const f64 r = static_cast<f64>(backRe[k]) - imIm[k];
            const f64 i = static_cast<f64>(backIm[k]) + imRe[k];
            worstBack = std::max(worstBack, std::hypot(r - static_cast<f64>(n) * x[k], i));
        }
        EXPECT_LT(worstBack / (std::sqrt(static_cast<f64>(n)) * norm), 0.03) << "n = " << n;
    }

    // Sizes the table cannot serve or that are not powers of two are not
    // transformed at all.
    std::vector<f32> x(4096, 1.0f), re(4096, -7.0f), im(4096, -7.0f);
    for (s32 n : {0, -4, 3, 12, 4096})
    {
        SignalAnalysis::DITFFT2(x.data(), n, 0, 1, 0, re.data(), im.data(), 0);
        EXPECT_EQ(re[0], -7.0f) << n;
    }
}

TEST(SignalAnalysis, HannWindowAndRms)
{
    std::vector<f32> x(9, 2.0f);
    SignalAnalysis::HannWindowApply(x.data(), 9);
    for (s32 k = 0; k < 9; ++k)
        EXPECT_NEAR(x[k], 2.0 * 0.5 * (1.0 - std::cos(2.0 * M_PI * k / 8.0)), 0.01) << k;

    const f32 values[] = {3.0f, -4.0f};
    EXPECT_FLOAT_EQ(SignalAnalysis::RMS(values, 2), std::sqrt(12.5f));
    EXPECT_EQ(SignalAnalysis::RMS(values, 0), 0.0f);
}

TEST(SignalAnalysis, PitchSearchRangeAndSilence)
{
    const f32 rate = KaraokeTest::Rate;
    // 256 samples at 16 kHz with bounds 90 and 900 Hz: minLag 17, maxLag 177
    // lowered to 128, so lags 18 to 128 are searched.
    struct RangeCase
    {
        f64 hz;
        f32 expected; // 0: no pitch
    };
    // 900 Hz (lag 17.8) is found at lag 18; 941 Hz (lag 17) is not searched
    // and shows at its second period (lag 34); 100 Hz (lag 160) is out of
    // reach. The search is circular over 256 samples, so the lags near 128
    // mirror those below it and nothing much under 140 Hz is found.
    for (const RangeCase& c : {RangeCase{900.0, 900.0f}, RangeCase{440.0, 440.0f},
                               RangeCase{16000.0 / 17.0, 16000.0f / 34.0f}, RangeCase{100.0, 0.0f},
                               RangeCase{125.0, 0.0f}})
    {
        std::vector<f32> x = KaraokeTest::sine(c.hz, 256);
        SignalAnalysis::HannWindowApply(x.data(), 256);
        const f32 pitch = SignalAnalysis::PitchDetect_YIN(x.data(), 256, rate, 0.75f, 90.0f, 900.0f);
        if (c.expected == 0.0f)
            EXPECT_TRUE(pitch == 0.0f || std::fabs(KaraokeTest::semitonesBetween(pitch, c.hz)) > 1.0)
                << c.hz << " gave " << pitch;
        else
            EXPECT_NEAR(KaraokeTest::semitonesBetween(pitch, c.expected), 0.0, 0.2) << c.hz << " gave " << pitch;
    }

    std::vector<f32> zeros(256, 0.0f);
    EXPECT_EQ(SignalAnalysis::PitchDetect_YIN(zeros.data(), 256, rate, 0.75f, 90.0f, 900.0f), 0.0f);
    // Sizes that are not powers of two from 4 to 2048 give no pitch.
    std::vector<f32> tone = KaraokeTest::sine(440.0, 4096);
    for (s32 n : {0, 2, 3, 100, 4096})
        EXPECT_EQ(SignalAnalysis::PitchDetect_YIN(tone.data(), n, rate, 0.75f, 90.0f, 900.0f), 0.0f) << n;
    // Absurd bounds give no pitch rather than overflowing the lag range.
    EXPECT_EQ(SignalAnalysis::PitchDetect_YIN(tone.data(), 256, rate, 0.75f, 0.0f, 0.0f), 0.0f);
}

TEST(SignalAnalysis, SoxTonesAreFoundWithinAFractionOfASemitone)
{
    // The autocorrelation of a Hann-windowed block leans toward short lags,
    // so pitches come out slightly sharp, more so for low tones in short
    // windows: 1024-sample windows reach down to 90 Hz within 0.2 semitones;
    // the default 256-sample windows serve 250 Hz and up within 0.35.
    struct Case
    {
        f64 hz;
        s32 window;
        f64 semitones;
    };
    const Case cases[] = {{92.5, 1024, 0.2},  {130.81, 1024, 0.2}, {196.0, 1024, 0.2}, {261.63, 1024, 0.2},
                          {440.0, 1024, 0.2}, {659.25, 1024, 0.2}, {880.0, 1024, 0.2}, {261.63, 256, 0.35},
                          {440.0, 256, 0.35}, {659.25, 256, 0.35}, {880.0, 256, 0.35}};
    for (const Case& c : cases)
    {
        std::string error;
        const std::vector<f32> tone = KaraokeTest::soxSine(c.hz, 0.5, error);
        if (tone.empty())
            GTEST_SKIP() << error;
        const size_t n = static_cast<size_t>(c.window);
        for (size_t start = 0; start + n <= tone.size(); start += n)
        {
            std::vector<f32> window(tone.begin() + static_cast<long>(start), tone.begin() + static_cast<long>(start + n));
            SignalAnalysis::HannWindowApply(window.data(), c.window);
            const f32 pitch =
                SignalAnalysis::PitchDetect_YIN(window.data(), c.window, KaraokeTest::Rate, 0.75f, 90.0f, 900.0f);
            EXPECT_NEAR(KaraokeTest::semitonesBetween(pitch, c.hz), 0.0, c.semitones)
                << c.hz << " Hz, window " << c.window << " at " << start;
        }
    }
}

TEST(SignalAnalysis, TrajectoryCorrection)
{
    const f32 threshold = 100.0f;
    struct Case
    {
        const char* what;
        std::vector<f32> pitches; // the last one is corrected
        f32 rms, previousRms;
        f32 expected;
    };
    const std::vector<Case> cases = {
        {"steady line, octave jump up, moderate loudness", {220, 220, 220, 440}, 200, 200, 220},
        {"steady line, octave jump, loud after loud", {220, 220, 220, 440}, 600, 600, 220},
        {"loud after quiet keeps the jump", {220, 220, 220, 440}, 600, 200, 440},
        {"semitone step is no octave error", {220, 220, 220, 233}, 200, 200, 233},
        {"too quiet to judge", {220, 220, 220, 440}, 50, 200, 440},
        {"silence before", {220, 220, 0, 440}, 200, 200, 440},
        {"nothing voiced in the history", {0, 0, 0, 440}, 200, 200, 440},
        {"unsteady history, moderate loudness, loud before", {500, 100, 220, 440}, 200, 600, 220},
        {"unsteady history, loud", {500, 100, 220, 440}, 600, 600, 440},
    };
    for (const Case& c : cases)
    {
        const s32 span = static_cast<s32>(c.pitches.size());
        EXPECT_NEAR(SignalAnalysis::CorrectPitchTrajectory(c.pitches.data(), span - 1, span, c.rms, c.previousRms,
                                                           threshold),
                    c.expected, 0.01f)
            << c.what;
    }
    // Too few pitches, and a span of one (no earlier pitch to compare with):
    // unchanged, and nothing before the array is read.
    const f32 one[] = {440.0f};
    EXPECT_EQ(SignalAnalysis::CorrectPitchTrajectory(one, 0, 1, 600, 600, threshold), 440.0f);
    const f32 two[] = {220.0f, 440.0f};
    EXPECT_EQ(SignalAnalysis::CorrectPitchTrajectory(two, 1, 3, 600, 600, threshold), 440.0f);
}

TEST(SignalAnalysis, VolumeOfADataPoint)
{
    struct Case
    {
        f32 rms, volume;
    };
    for (const Case& c : {Case{0.0f, 0.1f}, Case{0.4096f, 0.1f}, Case{512.0f, 0.5f}, Case{8192.0f, 1.0f},
                          Case{100000.0f, 1.0f}})
    {
        LiveSignalDataPoint point;
        point.m_rms = c.rms;
        EXPECT_NEAR(point.GetVolume(), c.volume, 1e-5f) << c.rms;
    }
}

} // namespace
