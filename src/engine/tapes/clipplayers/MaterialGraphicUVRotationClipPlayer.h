#pragma once

#include "engine/tapes/clipplayers/MaterialGraphicClipPlayer.h"

namespace QAN
{

class MaterialGraphicUVRotationClipPlayer : public MaterialGraphicClipPlayer
{
    QAN_DECLARE_CLIP_PLAYER(MaterialGraphicUVRotationClipPlayer, MaterialGraphicClipPlayer)
};

} // namespace QAN
