#pragma once

#include "engine/tapes/clipplayers/ActingClipPlayer.h"
#include "engine/tapes/clipplayers/SizeClipPlayer.h"

namespace QAN
{

// Plays exactly as a size clip.
class ScaleClipPlayer : public SizeClipPlayer
{
    QAN_DECLARE_ACTING_CLIP_PLAYER(ScaleClipPlayer, SizeClipPlayer)

public:

};

} // namespace QAN
