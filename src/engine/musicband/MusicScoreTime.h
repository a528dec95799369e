#pragma once

#include "core/Types.h"

namespace QAN
{

// The conductor's two scores; the value is also the number of the music
// track whose metronome drives the score.
enum MusicScoreType : u32
{
    MusicScoreType_Menu = 0,
    MusicScoreType_Gameplay = 1,
    MusicScoreType_Count = 2,
};

// A position on a score: the absolute beat is the sum of both parts. The
// integer part carries the reference offset so that the float only holds the
// position inside the playing track and keeps its precision in long
// sessions; consumers subtract integer parts first.
struct MusicScoreTime
{
    s32 m_referenceAbsoluteStartBeat = 0;
    f32 m_referenceLocalBeat = 0.0f;
};

} // namespace QAN
