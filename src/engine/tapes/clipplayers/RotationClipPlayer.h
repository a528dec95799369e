#pragma once

#include "engine/tapes/ClipPlayerWithActor.h"

namespace QAN
{

class RotationClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_CLIP_PLAYER(RotationClipPlayer, ClipPlayerWithActor)
};

} // namespace QAN
