#pragma once

#include "engine/tapes/clipplayers/MaterialGraphicClipPlayer.h"

namespace QAN
{

class MaterialGraphicDiffuseAlphaClipPlayer : public MaterialGraphicClipPlayer
{
    QAN_DECLARE_CLIP_PLAYER(MaterialGraphicDiffuseAlphaClipPlayer, MaterialGraphicClipPlayer)
};

} // namespace QAN
