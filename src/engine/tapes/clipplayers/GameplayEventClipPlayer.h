#pragma once

#include "engine/tapes/ClipPlayerWithActor.h"

namespace QAN
{

class GameplayEventClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_CLIP_PLAYER(GameplayEventClipPlayer, ClipPlayerWithActor)
};

} // namespace QAN
