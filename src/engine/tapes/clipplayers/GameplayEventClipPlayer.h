#pragma once

#include "engine/tapes/ClipPlayerWithActor.h"
#include "engine/tapes/clipplayers/ActingClipPlayer.h"

namespace QAN
{

// Tells the tape player's observers when the clip starts and ends, once per
// target actor, or once without an actor when the clip names none. What
// the event means is the observers' business.
class GameplayEventClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_ACTING_CLIP_PLAYER(GameplayEventClipPlayer, ClipPlayerWithActor)

public:
    void update(f64) override {}
    void onEnter() override { sendEvent(1); }
    void onExit() override { sendEvent(0); }
    void sendEvent(int start);
};

} // namespace QAN
