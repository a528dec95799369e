#pragma once

#include "engine/tapes/clipplayers/MaterialGraphicClipPlayer.h"

namespace QAN
{

class MaterialGraphicUVTranslationClipPlayer : public MaterialGraphicClipPlayer
{
    QAN_DECLARE_CLIP_PLAYER(MaterialGraphicUVTranslationClipPlayer, MaterialGraphicClipPlayer)
};

} // namespace QAN
