#include "engine/tapes/clipplayers/MaterialGraphicEnableLayerClipPlayer.h"

#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP_PLAYER(MaterialGraphicEnableLayerClipPlayer)

} // namespace QAN
