#include "engine/tapes/clipplayers/MaterialGraphicUVScaleClipPlayer.h"

#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP_PLAYER(MaterialGraphicUVScaleClipPlayer)

} // namespace QAN
