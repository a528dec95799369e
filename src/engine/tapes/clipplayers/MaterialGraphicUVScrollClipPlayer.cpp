#include "engine/tapes/clipplayers/MaterialGraphicUVScrollClipPlayer.h"

#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP_PLAYER(MaterialGraphicUVScrollClipPlayer)

} // namespace QAN
