#pragma once

#include "engine/tapes/clipplayers/ActingClipPlayer.h"
#include "engine/tapes/ClipPlayerWithActor.h"

namespace QAN
{

struct FrameValue3;

// z turns the actor from its initial angle; x and y tilt its material
// graphic (where keyed) and its mesh (always, keyed or not).
class RotationClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_ACTING_CLIP_PLAYER(RotationClipPlayer, ClipPlayerWithActor)

public:
    void update(f64 localTime) override;
    void reinit() override;
    void setValue(const FrameValue3& value);
};

} // namespace QAN
