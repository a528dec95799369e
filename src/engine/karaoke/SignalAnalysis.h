#pragma once

#include "core/Types.h"

namespace KaraokeScoring
{

// The signal processing of the singing analysis, all static: a table-based
// sine and cosine, a Hann window, RMS, a radix-2 FFT, pitch detection by
// autocorrelation, semitone and octave arithmetic, and the correction of
// octave jumps in a pitch trajectory. Pitches are in Hz, semitone indices
// count from 440 Hz, and a pitch of 0 means "no pitch" (index -100).
//
// Single precision throughout, with the console's constants, so the same
// samples give the same pitches and grades on every run.
//
// Main thread only: the pitch detector's work arrays are shared statics, so
// it is not reentrant.
class SignalAnalysis
{
public:
    // Entries of the sine table (one turn); the FFT serves sizes up to this.
    static constexpr s32 SineTableSize = 2048;

    // Sine and cosine of `angle` from the table: the angle in table steps is
    // truncated toward zero.
    static void TableSinCos(f32 angle, f32& sine, f32& cosine);
    // Entry `index` (0 to 2047) of the sine table.
    static f32 SineTableEntry(s32 index);

    // Recursive radix-2 decimation-in-time transform of the real values
    // in[inOffset + k * stride], k < n, into outRe/outIm from outOffset;
    // forward for inverse = 0, inverse (conjugate twiddles) otherwise, never
    // scaled. n must be a power of two up to 2048; other sizes write nothing.
    static void DITFFT2(const f32* in, s32 n, s32 inOffset, s32 stride, s32 outOffset, f32* outRe, f32* outIm,
                        s32 inverse);

    // sqrt(sum of squares / n); 0 for n <= 0.
    static f32 RMS(const f32* x, s32 n);
    // Multiplies x in place by a Hann window of n points.
    static void HannWindowApply(f32* x, s32 n);

    // Pitch of the window x (n samples at samplingRate) by the highest peak
    // of its autocorrelation between the lags of upperBound and lowerBound;
    // 0 when there is none, the window is silent, or n is not a power of two
    // from 4 to 2048. `threshold` is accepted and not used.
    static f32 PitchDetect_YIN(const f32* x, s32 n, f32 samplingRate, f32 threshold, f32 lowerBound,
                               f32 upperBound);

    // The pitch at pitches[index], moved by whole octaves onto the previous
    // pitch when it looks like an octave error of the detector, judged by the
    // span - 1 pitches before it and the loudness of this and the previous
    // window.
    static f32 CorrectPitchTrajectory(const f32* pitches, s32 index, s32 span, f32 rms, f32 previousRms,
                                      f32 rmsThreshold);

    // pitch * 2^(semitones / 12).
    static f32 SlidePitch(f32 pitch, f32 semitones);
    // 12 * log2(pitch / 440); -100 for 0 and 0 for negative pitches.
    static f32 PitchToSemitoneContinuousIndex(f32 pitch);
    static f32 PitchDifferenceInSemitones(f32 a, f32 b);
    // pitch moved by whole octaves to the octave nearest target.
    static f32 MoveByOctaveNearestToTargetPitch(f32 pitch, f32 target);
    // True when a and b are at least 0.75 semitones apart and within
    // tolerance * octaves / 12 semitones of a whole number of octaves.
    static bool OctaveDifferenceBetweenPitches(f32 a, f32 b, f32 tolerance);

    // Size of the detector's work arrays (for tests and diagnostics).
    static s32 GetWorkBufferSize();
    // Gives the work arrays back (they come again on the next detection).
    static void ReleaseWorkBuffers();

private:
    static bool ensureWorkBuffers(s32 n);

    static s32 m_bufferSize;
    static f32* m_dftRe;
    static f32* m_dftIm;
    static f32* m_spectrum;
    static f32* m_acf;
};

} // namespace KaraokeScoring
