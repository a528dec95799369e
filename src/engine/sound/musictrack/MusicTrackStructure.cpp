/*
 * Maps between beats, 48 kHz samples and seconds using a list of markers, where marker i is the
 * sample position of beat i. Between markers the conversions interpolate linearly; outside them
 * they extend the map with the average spacing of the nearest few beats, or a default spacing when
 * there is none. Time conversions go through samples, so they follow the same map. Bars are
 * derived from the signatures, and findPlaybackFault tells whether a map is fit to be played.
 */
#include "engine/sound/musictrack/MusicTrackStructure.h"

#include "core/serializer/CSerializerObject.h"

#include <cmath>

namespace QAN
{

namespace MusicTrackStructureImpl
{

// Bounds that keep every sample position inside s32 (about 12 hours of music).
constexpr f32 MAX_BEAT = 1.0e6f;
constexpr f64 MAX_SAMPLE = 2.0e9;

f32 clampBeat(f32 beat)
{
    // Only NaN differs from itself. It would pass both comparisons below, and converting it to an
    // integer is undefined.
    if (!(beat == beat))
        return 0.0f;
    if (beat > MAX_BEAT)
        return MAX_BEAT;
    if (beat < -MAX_BEAT)
        return -MAX_BEAT;
    return beat;
}

s32 clampSample(f64 sample)
{
    // Same NaN test as for beats; the limits below keep the conversion to s32 defined.
    if (!(sample == sample))
        return 0;
    if (sample > MAX_SAMPLE)
        return static_cast<s32>(MAX_SAMPLE);
    if (sample < -MAX_SAMPLE)
        return static_cast<s32>(-MAX_SAMPLE);
    return static_cast<s32>(sample);
}

} // namespace MusicTrackStructureImpl

QAN_IMPLEMENT_SERIALIZE(MusicSignature)

void MusicSignature::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_marker);
    QAN_SERIALIZE_MEMBER(m_beats);
}

QAN_IMPLEMENT_SERIALIZE(MusicSection)

void MusicSection::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_marker);
    QAN_SERIALIZE_MEMBER(m_type);
    QAN_SERIALIZE_MEMBER(m_comment);
}

QAN_IMPLEMENT_SERIALIZE(MusicTrackStructure)

void MusicTrackStructure::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_CONTAINER(m_markers);
    QAN_SERIALIZE_CONTAINER(m_signatures);
    QAN_SERIALIZE_CONTAINER(m_sections);
    QAN_SERIALIZE_MEMBER(m_startBeat);
    QAN_SERIALIZE_MEMBER(m_endBeat);
    QAN_SERIALIZE_MEMBER(m_videoStartTime);
}

u32 MusicTrackStructure::computeAverageMarkerSpacing(u32 first, u32 last) const
{
    if (last <= first || last >= m_markers.size())
        return 0;
    // The sum of the intervals is just last minus first: markers 0, 24000, 50000, 72000, 96000
    // average 96000 / 4 = 24000. The division drops any fraction.
    return (m_markers[last] - m_markers[first]) / (last - first);
}

u32 MusicTrackStructure::leadingSpacing() const
{
    const u32 n = m_markers.size();
    // Averages up to the first four intervals. A single marker has no interval, so the average is
    // 0 and the default applies, which also keeps callers from dividing by 0.
    const u32 spacing = computeAverageMarkerSpacing(0, n >= 5 ? 4 : (n > 0 ? n - 1 : 0));
    return spacing != 0 ? spacing : DEFAULT_BEAT_SPACING;
}

u32 MusicTrackStructure::trailingSpacing() const
{
    const u32 n = m_markers.size();
    // Averages the last four intervals, or all of them when there are fewer than five markers.
    const u32 spacing = n >= 5 ? computeAverageMarkerSpacing(n - 5, n - 1) : (n > 0 ? computeAverageMarkerSpacing(0, n - 1) : 0);
    return spacing != 0 ? spacing : DEFAULT_BEAT_SPACING;
}

s32 MusicTrackStructure::getBeatSamplePosition(s32 beat) const
{
    const s64 n = m_markers.size();
    // Beats before 0 are counted back from sample 0: at a spacing of 24000, beat -2 is at -48000.
    // A map without markers uses this line for positive beats too.
    if (beat < 0 || n == 0)
        return MusicTrackStructureImpl::clampSample(static_cast<f64>(beat) * leadingSpacing());
    if (beat < n)
        return static_cast<s32>(m_markers[static_cast<u32>(beat)]);
    // With five markers ending at 96000 and a spacing of 24000, beat 6 is two beats past the last
    // marker: 96000 + 2 * 24000 = 144000.
    const f64 after = static_cast<f64>(trailingSpacing()) * static_cast<f64>(beat - n + 1) + m_markers[static_cast<u32>(n - 1)];
    return MusicTrackStructureImpl::clampSample(after);
}

f32 MusicTrackStructure::convertSampleToBeat(s32 sample) const
{
    const u32 n = m_markers.size();
    if (sample < 0 || n == 0)
        return static_cast<f32>(sample) / static_cast<f32>(leadingSpacing());
    // Markers are read as signed positions; 64-bit differences cannot overflow.
    const s64 at = sample;
    const s64 last = static_cast<s32>(m_markers[n - 1]);
    // The inverse of the extension past the last marker: 144000 gives (144000 - 96000) / 24000 + 4
    // = 6.
    if (at >= last)
        return static_cast<f32>(at - last) / static_cast<f32>(trailingSpacing()) + static_cast<f32>(n - 1);
    // A lone marker has no span to interpolate in: extrapolate backwards.
    if (n == 1)
        return static_cast<f32>(at - last) / static_cast<f32>(leadingSpacing());
    u32 i = 0;
    // Finds the last marker in the run from the start that is not past the sample. As the sample
    // lies before the final marker, the loop stops with i + 1 still a valid index.
    while (i + 1 < n && static_cast<s32>(m_markers[i + 1]) <= at)
        ++i;
    const s64 from = static_cast<s32>(m_markers[i]);
    const s64 span = static_cast<s64>(static_cast<s32>(m_markers[i + 1])) - from;
    // Two markers at the same position, or out of order, leave nothing to interpolate over.
    if (span <= 0)
        return static_cast<f32>(i);
    return static_cast<f32>(i) + static_cast<f32>(at - from) / static_cast<f32>(span);
}

u32 MusicTrackStructure::convertBeatToSamples(f32 beat) const
{
    // Clamped first so that the cast to s32 is defined and b + 1 cannot overflow.
    beat = MusicTrackStructureImpl::clampBeat(beat);
    // Floor rather than truncation keeps the fraction positive below 0: beat -0.5 is beat -1 plus
    // 0.5, so at a spacing of 24000 it gives -24000 + 12000 = -12000.
    const f32 whole = std::floor(beat);
    const s32 b = static_cast<s32>(whole);
    const s32 s0 = getBeatSamplePosition(b);
    const s32 s1 = getBeatSamplePosition(b + 1);
    const f32 part = (beat - whole) * static_cast<f32>(static_cast<s64>(s1) - s0);
    // Negative positions wrap as unsigned values, as the beat map's callers
    // read them back as signed sample positions.
    return static_cast<u32>(s0) + static_cast<u32>(MusicTrackStructureImpl::clampSample(part));
}

f32 MusicTrackStructure::convertBeatToTime(f32 beat) const
{
    // The cast through s32 restores the sign of positions before 0: -12000 samples is -0.25 s.
    return static_cast<f32>(static_cast<s32>(convertBeatToSamples(beat))) / static_cast<f32>(SAMPLES_PER_SECOND);
}

f32 MusicTrackStructure::convertTimeToBeat(f32 seconds) const
{
    return convertSampleToBeat(MusicTrackStructureImpl::clampSample(static_cast<f64>(seconds) * SAMPLES_PER_SECOND));
}

f32 MusicTrackStructure::convertBeatToVideoTime(f32 beat) const
{
    return convertBeatToTime(beat) - m_videoStartTime;
}

MusicTrackStructure::Bar MusicTrackStructure::findBarAtBeat(u32 beat) const
{
    Bar bar;
    if (m_signatures.empty())
        return bar;
    u32 i = 0;
    // Relies on signatures sorted by marker. The last one starting at or before the beat applies;
    // only a beat ahead of the first signature fails the test below and gets the default Bar.
    while (i + 1 < m_signatures.size() && m_signatures[i + 1].m_marker <= beat)
        ++i;
    const MusicSignature& s = m_signatures[i];
    if (s.m_beats == 0 || beat < s.m_marker)
        return bar;
    // Rounds down to a whole number of bars since the signature: with a signature at beat 4 of 3
    // beats, beat 12 gives 4 + (8 / 3) * 3 = 10.
    const u32 start = s.m_marker + ((beat - s.m_marker) / s.m_beats) * s.m_beats;
    // Averaged over the whole bar, so uneven markers inside it do not sway the tempo. 24000
    // samples per beat gives 2880000 / 24000 = 120 beats per minute.
    const s64 samplesPerBeat = (static_cast<s64>(getBeatSamplePosition(static_cast<s32>(start + s.m_beats))) - getBeatSamplePosition(static_cast<s32>(start))) / static_cast<s64>(s.m_beats);
    bar.m_startBeat = static_cast<s32>(start);
    bar.m_beatCount = s.m_beats;
    bar.m_bpm = samplesPerBeat != 0 ? static_cast<f32>(60 * SAMPLES_PER_SECOND) / static_cast<f32>(samplesPerBeat) : 0.0f;
    return bar;
}

const char* MusicTrackStructure::findPlaybackFault() const
{
    if (m_markers.size() < MIN_MARKER_COUNT)
        return "fewer than 5 beat markers";
    if (m_signatures.empty())
        return "no time signature";
    for (u32 i = 0; i < m_signatures.size(); ++i)
        if (m_signatures[i].m_beats == 0)
            return "a time signature of 0 beats";
    // An end beat of 0 stands for no explicit end and is exempt; getDuration then counts markers
    // instead.
    if (m_endBeat != 0 && m_endBeat < m_startBeat)
        return "an end beat before the start beat";
    return nullptr;
}

s32 MusicTrackStructure::getDuration() const
{
    if (m_endBeat != 0)
    {
        // Cooked beats may lie anywhere in s32: subtract in 64 bits.
        const s64 beats = static_cast<s64>(m_endBeat) - m_startBeat;
        if (beats < 0)
            return 0;
        return beats > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<s32>(beats);
    }
    // Markers delimit beats, so five markers span 4 beats.
    return static_cast<s32>(m_markers.size()) - 1;
}

} // namespace QAN
