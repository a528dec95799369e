#pragma once

#include "engine/tapes/clipplayers/FXBaseClipPlayer.h"

namespace QAN
{

class FXClipPlayer : public FXBaseClipPlayer
{
    QAN_DECLARE_CLIP_PLAYER(FXClipPlayer, FXBaseClipPlayer)
};

} // namespace QAN
