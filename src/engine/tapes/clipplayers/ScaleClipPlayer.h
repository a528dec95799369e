#pragma once

#include "engine/tapes/clipplayers/SizeClipPlayer.h"

namespace QAN
{

class ScaleClipPlayer : public SizeClipPlayer
{
    QAN_DECLARE_CLIP_PLAYER(ScaleClipPlayer, SizeClipPlayer)
};

} // namespace QAN
