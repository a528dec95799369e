#pragma once

#include "engine/tapes/clipplayers/MaterialGraphicClipPlayer.h"

namespace QAN
{

class MaterialGraphicEnableLayerClipPlayer : public MaterialGraphicClipPlayer
{
    QAN_DECLARE_CLIP_PLAYER(MaterialGraphicEnableLayerClipPlayer, MaterialGraphicClipPlayer)
};

} // namespace QAN
