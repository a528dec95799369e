#pragma once

#include "engine/tapes/ClipPlayerWithActor.h"

namespace QAN
{

class SizeClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_CLIP_PLAYER(SizeClipPlayer, ClipPlayerWithActor)
};

} // namespace QAN
