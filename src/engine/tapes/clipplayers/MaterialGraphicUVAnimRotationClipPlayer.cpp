#include "engine/tapes/clipplayers/MaterialGraphicUVAnimRotationClipPlayer.h"

#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP_PLAYER(MaterialGraphicUVAnimRotationClipPlayer)

} // namespace QAN
