#include "engine/tapes/clipplayers/ColorClipPlayer.h"

#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP_PLAYER(ColorClipPlayer)

} // namespace QAN
