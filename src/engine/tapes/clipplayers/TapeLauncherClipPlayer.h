#pragma once

#include "engine/tapes/ClipPlayerWithActor.h"

namespace QAN
{

enum class TapeLauncherAction : s32;

// Plays or stops, when its clip begins, the labelled tape of each target
// actor's tape case.
class TapeLauncherClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_CLIP_PLAYER(TapeLauncherClipPlayer, ClipPlayerWithActor)

public:
    void onEnter() override;
    // A seek back over the clip stops the tape it started; this player's
    // own state is left as it is.
    void reinit() override;
    void applyAction(TapeLauncherAction action);
};

} // namespace QAN
