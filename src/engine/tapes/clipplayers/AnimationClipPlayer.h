#pragma once

#include "engine/tapes/ClipPlayerWithActor.h"

namespace QAN
{

class AnimationClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_CLIP_PLAYER(AnimationClipPlayer, ClipPlayerWithActor)
};

} // namespace QAN
