#pragma once

#include "core/Types.h"

namespace QAN
{

class MusicTrackData;

// What a playing track publishes each frame: its beat in the track's own beat
// map, the track it plays and the caller's value given when it was prepared.
struct MusicTrackMetronome
{
    void setMusicalData(f32 beat, const MusicTrackData* data, const void* userData)
    {
        m_beat = beat;
        m_trackData = data;
        m_userData = userData;
    }

    f32 m_beat = 0.0f;
    const MusicTrackData* m_trackData = nullptr;
    const void* m_userData = nullptr;
};

} // namespace QAN
