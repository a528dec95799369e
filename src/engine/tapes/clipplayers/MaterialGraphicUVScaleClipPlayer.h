#pragma once

#include "engine/tapes/clipplayers/MaterialGraphicClipPlayer.h"

namespace QAN
{

class MaterialGraphicUVScaleClipPlayer : public MaterialGraphicClipPlayer
{
    QAN_DECLARE_CLIP_PLAYER(MaterialGraphicUVScaleClipPlayer, MaterialGraphicClipPlayer)
};

} // namespace QAN
