#pragma once

#include "engine/tapes/ClipPlayerWithActor.h"

namespace QAN
{

class FXBaseClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_CLIP_PLAYER_CLASS(FXBaseClipPlayer, ClipPlayerWithActor)
};

} // namespace QAN
