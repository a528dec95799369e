#include "engine/karaoke/SignalAnalysis.h"

#include "core/memory/Memory.h"

#include <cmath>

namespace KaraokeScoring
{

namespace
{

// The nearest single-precision values of pi, 2 pi and 3 pi / 2.
constexpr f32 KaraokePi = 3.14159265358979f;
constexpr f32 KaraokeTwoPi = 6.28318530717959f;
constexpr f32 KaraokeThreeHalfPi = 4.71238898038469f;
constexpr u32 KaraokeTableMask = SignalAnalysis::SineTableSize - 1;

// Odd polynomial close to sin on [0, pi/2].
f32 karaokeSinePolynomial(f32 y)
{
    return y * (1.0f + y * y * (0.00761f * y * y - 0.16605f));
}

// One turn of sine in 2048 steps, filled before main so the FFT and the
// window never compute a trigonometric function.
struct KaraokeSineTable
{
    f32 m_values[SignalAnalysis::SineTableSize];

    KaraokeSineTable()
    {
        for (s32 j = 0; j < SignalAnalysis::SineTableSize; ++j)
        {
            f32 x = KaraokePi * static_cast<f32>(j) * (1.0f / 1024.0f);
            if (!(x >= 0.0f && x < KaraokeTwoPi))
                x = 0.0f;
            f32 v;
            if (x <= KaraokePi * 0.5f)
                v = karaokeSinePolynomial(x);
            else if (x <= KaraokePi)
                v = karaokeSinePolynomial(KaraokePi - x);
            else if (x < KaraokeThreeHalfPi)
                v = -karaokeSinePolynomial(x - KaraokePi);
            else
                v = -karaokeSinePolynomial(KaraokeTwoPi - x);
            m_values[j] = v;
        }
    }
};

const KaraokeSineTable s_karaokeSineTable;

// The unscaled transform; sizes were checked by the caller.
void karaokeFftRecurse(const f32* in, s32 n, s32 inOffset, s32 stride, s32 outOffset, f32* outRe, f32* outIm,
                       s32 inverse)
{
    if (n == 1)
    {
        outRe[outOffset] = in[inOffset];
        outIm[outOffset] = 0.0f;
        return;
    }
    const s32 h = n / 2;
    karaokeFftRecurse(in, h, inOffset, 2 * stride, outOffset, outRe, outIm, inverse);
    karaokeFftRecurse(in, h, inOffset + stride, 2 * stride, outOffset + h, outRe, outIm, inverse);
    // 3.141592 rather than pi: the shipped grading was tuned on these twiddles.
    const f32 step = (3.141592f * (inverse ? 2.0f : -2.0f)) / static_cast<f32>(n);
    for (s32 k = 0; k < h; ++k)
    {
        f32 sn;
        f32 c;
        SignalAnalysis::TableSinCos(step * static_cast<f32>(k), sn, c);
        const s32 e = outOffset + k;
        const s32 o = outOffset + h + k;
        const f32 oRe = outRe[o];
        const f32 oIm = outIm[o];
        const f32 tr = oRe * c - oIm * sn;
        const f32 ti = oRe * sn + oIm * c;
        const f32 eRe = outRe[e];
        const f32 eIm = outIm[e];
        outRe[e] = eRe + tr;
        outIm[e] = eIm + ti;
        outRe[o] = eRe - tr;
        outIm[o] = eIm - ti;
    }
}

bool karaokeIsWindowSize(s32 n, s32 smallest)
{
    return n >= smallest && n <= SignalAnalysis::SineTableSize && (n & (n - 1)) == 0;
}

// v truncated toward zero and held to [lo, hi]; NaN gives lo. Holding the
// value before the conversion keeps absurd bounds from overflowing the int.
s32 karaokeClampedLag(f32 v, s32 lo, s32 hi)
{
    if (!(v > static_cast<f32>(lo)))
        return lo;
    if (v >= static_cast<f32>(hi))
        return hi;
    return static_cast<s32>(v);
}

// Natural logarithm rounded to single precision.
f32 karaokeLog(f32 v)
{
    return static_cast<f32>(std::log(static_cast<f64>(v)));
}

void karaokeFreeWork(f32*& p)
{
    QAN::Memory::free(p);
    p = nullptr;
}

} // namespace

s32 SignalAnalysis::m_bufferSize = 1024;
f32* SignalAnalysis::m_dftRe = nullptr;
f32* SignalAnalysis::m_dftIm = nullptr;
f32* SignalAnalysis::m_spectrum = nullptr;
f32* SignalAnalysis::m_acf = nullptr;

f32 SignalAnalysis::SineTableEntry(s32 index)
{
    return s_karaokeSineTable.m_values[static_cast<u32>(index) & KaraokeTableMask];
}

void SignalAnalysis::TableSinCos(f32 angle, f32& sine, f32& cosine)
{
    const f32 t = 1024.0f * angle / KaraokePi;
    // Angles beyond the int range (or NaN) have no meaningful table step.
    const s32 i = (std::fabs(t) < 2147483520.0f) ? static_cast<s32>(t) : 0;
    const u32 ui = static_cast<u32>(i);
    const f32* table = s_karaokeSineTable.m_values;
    if (t >= 0.0f)
    {
        sine = table[ui & KaraokeTableMask];
        cosine = table[(ui + 512u) & KaraokeTableMask];
    }
    else
    {
        // Between -1 and 0 steps the index is 2048: that is entry 0 again
        // (sin 0), not the float after the table.
        sine = table[(2048u - ((0u - ui) & KaraokeTableMask)) & KaraokeTableMask];
        cosine = table[(512u - ui) & KaraokeTableMask];
    }
}

void SignalAnalysis::DITFFT2(const f32* in, s32 n, s32 inOffset, s32 stride, s32 outOffset, f32* outRe, f32* outIm,
                             s32 inverse)
{
    if (!in || !outRe || !outIm || !karaokeIsWindowSize(n, 1))
        return;
    karaokeFftRecurse(in, n, inOffset, stride, outOffset, outRe, outIm, inverse);
}

f32 SignalAnalysis::RMS(const f32* x, s32 n)
{
    if (n <= 0)
        return 0.0f;
    f32 sum = 0.0f;
    for (s32 k = 0; k < n; ++k)
        sum += x[k] * x[k];
    return std::sqrt(sum / static_cast<f32>(n));
}

void SignalAnalysis::HannWindowApply(f32* x, s32 n)
{
    if (n <= 0)
        return;
    // 6.283184, slightly below 2 pi, as the grading was tuned with it. A
    // one-point window has no step (and would divide by zero).
    const f32 step = (n > 1) ? 6.283184f / static_cast<f32>(n - 1) : 0.0f;
    for (s32 k = 0; k < n; ++k)
    {
        f32 sn;
        f32 c;
        TableSinCos(step * static_cast<f32>(k), sn, c);
        x[k] = 0.5f * x[k] * (1.0f - c);
    }
}

bool SignalAnalysis::ensureWorkBuffers(s32 n)
{
    if (m_dftRe && m_bufferSize >= n)
        return true;
    karaokeFreeWork(m_dftRe);
    karaokeFreeWork(m_dftIm);
    karaokeFreeWork(m_spectrum);
    karaokeFreeWork(m_acf);
    const size_t bytes = sizeof(f32) * static_cast<size_t>(n);
    m_dftRe = static_cast<f32*>(QAN::Memory::mallocCategory(bytes, QAN::MemoryId::mId_Microphone));
    m_dftIm = static_cast<f32*>(QAN::Memory::mallocCategory(bytes, QAN::MemoryId::mId_Microphone));
    m_spectrum = static_cast<f32*>(QAN::Memory::mallocCategory(bytes, QAN::MemoryId::mId_Microphone));
    m_acf = static_cast<f32*>(QAN::Memory::mallocCategory(bytes, QAN::MemoryId::mId_Microphone));
    if (!m_dftRe || !m_dftIm || !m_spectrum || !m_acf)
    {
        ReleaseWorkBuffers();
        return false;
    }
    m_bufferSize = n;
    return true;
}

void SignalAnalysis::ReleaseWorkBuffers()
{
    karaokeFreeWork(m_dftRe);
    karaokeFreeWork(m_dftIm);
    karaokeFreeWork(m_spectrum);
    karaokeFreeWork(m_acf);
}

s32 SignalAnalysis::GetWorkBufferSize()
{
    return m_dftRe ? m_bufferSize : 0;
}

f32 SignalAnalysis::PitchDetect_YIN(const f32* x, s32 n, f32 samplingRate, f32 /*threshold*/, f32 lowerBound,
                                    f32 upperBound)
{
    // The lag search reads two lags past h = n / 2, so 4 is the smallest
    // window it can work in; the table serves transforms up to 2048.
    if (!x || !karaokeIsWindowSize(n, 4))
        return 0.0f;
    if (!ensureWorkBuffers(n))
        return 0.0f;

    // Autocorrelation through the spectrum: the inverse transform of |X|^2.
    karaokeFftRecurse(x, n, 0, 1, 0, m_dftRe, m_dftIm, 0);
    for (s32 k = 0; k < n; ++k)
        m_spectrum[k] = m_dftRe[k] * m_dftRe[k] + m_dftIm[k] * m_dftIm[k];
    karaokeFftRecurse(m_spectrum, n, 0, 1, 0, m_acf, m_dftIm, 1);
    const f32 scale = 1.0f / static_cast<f32>(n);
    for (s32 k = 0; k < n; ++k)
    {
        m_acf[k] *= scale;
        m_dftIm[k] *= scale;
    }

    const s32 h = n / 2;
    // A silent window has no energy to normalise by, hence no pitch.
    if (!(m_acf[0] > 0.0f))
        return 0.0f;
    for (s32 k = h + 1; k >= 0; --k)
        m_acf[k] *= 1.0f / m_acf[0];

    const s32 minLag = karaokeClampedLag(samplingRate / upperBound, 3, h + 1);
    const s32 maxLag = karaokeClampedLag(samplingRate / lowerBound, 0, h);

    f32 best = -1.0f;
    s32 bestLag = minLag;
    for (s32 lag = minLag + 1; lag <= maxLag; ++lag)
    {
        const f32 v = m_acf[lag];
        if (v > best && m_acf[lag - 1] <= v && m_acf[lag + 1] <= v && m_acf[lag - 2] <= v && m_acf[lag + 2] <= v)
        {
            best = v;
            bestLag = lag;
        }
    }
    if (bestLag == minLag)
        return 0.0f;

    // Vertex of the parabola through the peak and its neighbours; a flat
    // top has no vertex and keeps the peak's own lag.
    const f32 a = m_acf[bestLag - 1];
    const f32 b = m_acf[bestLag];
    const f32 c = m_acf[bestLag + 1];
    const f32 denominator = 2.0f * ((a + c) * 0.5f - b);
    const f32 delta = (denominator != 0.0f) ? ((c - a) * 0.5f) / denominator : 0.0f;
    return samplingRate / (static_cast<f32>(bestLag) - delta);
}

f32 SignalAnalysis::SlidePitch(f32 pitch, f32 semitones)
{
    return pitch * powf(2.0f, semitones / 12.0f);
}

f32 SignalAnalysis::PitchToSemitoneContinuousIndex(f32 pitch)
{
    if (pitch < 0.0f)
        return 0.0f;
    if (pitch == 0.0f)
        return -100.0f;
    static const f32 log440 = karaokeLog(440.0f);
    static const f32 log2 = karaokeLog(2.0f);
    return 12.0f * (karaokeLog(pitch) - log440) / log2;
}

f32 SignalAnalysis::PitchDifferenceInSemitones(f32 a, f32 b)
{
    return PitchToSemitoneContinuousIndex(a) - PitchToSemitoneContinuousIndex(b);
}

f32 SignalAnalysis::MoveByOctaveNearestToTargetPitch(f32 pitch, f32 target)
{
    const f32 d = PitchToSemitoneContinuousIndex(pitch) - PitchToSemitoneContinuousIndex(target);
    const f32 k = std::floor(0.5f + d / 12.0f);
    return pitch * powf(2.0f, -k);
}

bool SignalAnalysis::OctaveDifferenceBetweenPitches(f32 a, f32 b, f32 tolerance)
{
    const f32 d = std::fabs(PitchToSemitoneContinuousIndex(a) - PitchToSemitoneContinuousIndex(b));
    if (d < 0.75f)
        return false;
    const f32 r = d - 12.0f * std::floor(d / 12.0f);
    const f32 m = (r < 12.0f - r) ? r : 12.0f - r;
    // The further apart in octaves, the more slack around a whole octave.
    return m < tolerance * d / 12.0f;
}

f32 SignalAnalysis::CorrectPitchTrajectory(const f32* pitches, s32 index, s32 span, f32 rms, f32 previousRms,
                                           f32 rmsThreshold)
{
    if (!pitches || index < 0)
        return 0.0f;
    const f32 p = pitches[index];
    // Needs span - 1 earlier pitches, and at least one to compare with.
    if (index < span - 1 || span < 2 || index < 1)
        return p;
    const f32 prev = pitches[index - 1];
    f32 sum = 0.0f;
    for (s32 j = index - 1; j >= index - span + 1; --j)
        sum += pitches[j];
    const f32 mean = sum / static_cast<f32>(span - 1);
    const bool steady = std::fabs(PitchDifferenceInSemitones(mean, prev)) < 3.0f;
    if (mean <= 0.0f || rms < rmsThreshold)
        return p;
    const f32 loud = 5.0f * rmsThreshold;
    if (rms <= loud)
    {
        if (prev <= 0.0f)
            return p;
        if ((previousRms > loud || steady) && OctaveDifferenceBetweenPitches(p, prev, 1.8f))
            return MoveByOctaveNearestToTargetPitch(p, prev);
        return p;
    }
    if (prev <= 0.0f || previousRms <= loud || !steady)
        return p;
    if (OctaveDifferenceBetweenPitches(p, prev, 1.3f))
        return MoveByOctaveNearestToTargetPitch(p, prev);
    return p;
}

} // namespace KaraokeScoring
