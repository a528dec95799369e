#include "engine/tapes/clipplayers/MaterialGraphicUVRotationClipPlayer.h"

#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP_PLAYER(MaterialGraphicUVRotationClipPlayer)

} // namespace QAN
