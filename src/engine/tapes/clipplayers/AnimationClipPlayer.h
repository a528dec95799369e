#pragma once

#include "engine/tapes/ClipPlayerWithActor.h"
#include "engine/tapes/clipplayers/ActingClipPlayer.h"

namespace QAN
{

// Holds the targets' animation on one sub-animation and sets its frame from
// the tape every update; the animation does not run by itself meanwhile.
class AnimationClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_ACTING_CLIP_PLAYER(AnimationClipPlayer, ClipPlayerWithActor)

public:
    void update(f64 localTime) override;
    // The targets go back to their default animation, running and looping.
    void reinit() override;

    // The frame shown at that local time of a sub-animation of `length`
    // seconds: the play rate counts frames per whole tick.
    static u32 frameAt(f64 localTime, f32 length, f32 playRate, s32 startFrame, bool loop);
};

} // namespace QAN
