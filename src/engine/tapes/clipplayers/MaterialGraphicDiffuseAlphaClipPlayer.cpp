#include "engine/tapes/clipplayers/MaterialGraphicDiffuseAlphaClipPlayer.h"

#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP_PLAYER(MaterialGraphicDiffuseAlphaClipPlayer)

} // namespace QAN
