#pragma once

#include "engine/tapes/clipplayers/ActingClipPlayer.h"
#include "engine/tapes/ClipPlayerWithActor.h"

namespace QAN
{

class Actor;

// The targets' bound scale, axis by axis where the curves have keys.
class SizeClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_ACTING_CLIP_PLAYER(SizeClipPlayer, ClipPlayerWithActor)

public:
    void update(f64 localTime) override;
    // Every target back to its initial scale, keys or not.
    void reinit() override;
    // Initial scale (times the resolution factor for 2D actors) on each.
    static void resetScale(const vector<Actor*>& actors);
};

} // namespace QAN
