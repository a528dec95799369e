#include "engine/tapes/clipplayers/MaterialGraphicDiffuseColorClipPlayer.h"

#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP_PLAYER(MaterialGraphicDiffuseColorClipPlayer)

} // namespace QAN
