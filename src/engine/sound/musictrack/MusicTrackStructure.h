#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/String8.h"

namespace QAN
{

// A change of time signature: from beat `m_marker` on, bars have `m_beats` beats.
struct MusicSignature
{
    QAN_DECLARE_SERIALIZE()

    u32 m_marker = 0;
    u32 m_beats = 0;
};

enum MusicSectionType : s32
{
    MusicSectionType_Intro = 0,
    MusicSectionType_Verse = 1,
    MusicSectionType_Bridge = 2,
    MusicSectionType_Chorus = 3,
    MusicSectionType_Solo = 4,
    MusicSectionType_Outro = 5,
};

// A named part of the song, kept as data for tools and menus.
struct MusicSection
{
    QAN_DECLARE_SERIALIZE()

    u32 m_marker = 0;
    MusicSectionType m_type = MusicSectionType_Intro;
    String8 m_comment;
};

// The beat map of a music track: the 48 kHz sample position of every beat,
// the time signatures and the sections. Conversions outside the marked beats
// extrapolate with the average spacing of the first or last five markers.
//
// Beat maps come from cooked files, so the conversions stay defined on any
// map: with fewer than five markers the extrapolation uses the markers there
// are, and a map without usable spacing (fewer than two markers, or equal
// markers) counts 120 beats per minute. Non-finite or huge beats and times are
// clamped before they become sample positions.
struct MusicTrackStructure
{
    QAN_DECLARE_SERIALIZE()

    static constexpr u32 SAMPLES_PER_SECOND = 48000;
    // 120 beats per minute at 48 kHz.
    static constexpr u32 DEFAULT_BEAT_SPACING = 24000;

    struct Bar
    {
        s32 m_startBeat = 0;
        u32 m_beatCount = 0;
        f32 m_bpm = 0.0f;
    };

    f32 convertSampleToBeat(s32 sample) const;
    s32 getBeatSamplePosition(s32 beat) const;
    // Integer average spacing of the markers first..last; 0 when the range is
    // empty or outside the map.
    u32 computeAverageMarkerSpacing(u32 first, u32 last) const;
    u32 convertBeatToSamples(f32 beat) const;
    f32 convertBeatToTime(f32 beat) const;
    f32 convertTimeToBeat(f32 seconds) const;
    f32 convertBeatToVideoTime(f32 beat) const;
    Bar findBarAtBeat(u32 beat) const;
    s32 getDuration() const;
    // Whether the map can drive playback: at least five markers (the
    // extrapolation's spans) and time signatures with at least one beat per
    // bar. Null when it can, else what is wrong.
    const char* findPlaybackFault() const;
    static constexpr u32 MIN_MARKER_COUNT = 5;

    vector<u32> m_markers;
    vector<MusicSignature> m_signatures;
    vector<MusicSection> m_sections;
    s32 m_startBeat = 0;
    s32 m_endBeat = 0;
    f32 m_videoStartTime = 0.0f;

private:
    // Spacing used before the first and after the last marker.
    u32 leadingSpacing() const;
    u32 trailingSpacing() const;
};

} // namespace QAN
