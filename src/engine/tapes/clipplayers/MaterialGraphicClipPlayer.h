#pragma once

#include "engine/tapes/ClipPlayerWithActor.h"

namespace QAN
{

class MaterialGraphicClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_CLIP_PLAYER_CLASS(MaterialGraphicClipPlayer, ClipPlayerWithActor)
};

} // namespace QAN
