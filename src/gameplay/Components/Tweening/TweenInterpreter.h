#pragma once

#include "core/Types.h"
#include "gameplay/Components/Tweening/TweenCoordinates.h"

namespace QAN
{

class TweenInstructionSet_Template;

// Plays one tween set for one user. It keeps no clock: the place in the set
// is the default metronome's bar phase, shifted by the user's offset, so
// everything on the same set moves on the beat and in step.
class TweenInterpreter
{
public:
    // Shows the set at the offset phase, before any music time applies.
    void initSync();
    // Re-bases the offset so that the set starts from its offset now.
    void computeSyncOffset();
    // Re-evaluates at the music's current phase; dt is not used.
    void update(f32 dt);
    // Evaluates the set at a time in seconds of nominal duration. A time at
    // a step's end plays that step at progress 1.
    void jumpToTime(f32 time);

    const TweenInstructionSet_Template* m_instructionSet = nullptr;
    f32 m_syncOffset = 0.0f;
    TweenCoordinates m_currentCoordinates;

private:
    // Phase of the default metronome's bar counter at this offset, scaled by
    // the set's ratio; 0 without a metronome.
    f32 getBarPercentage(f32 offset) const;
};

} // namespace QAN
