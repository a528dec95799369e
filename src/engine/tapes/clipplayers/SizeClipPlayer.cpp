#include "engine/tapes/clipplayers/SizeClipPlayer.h"

#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP_PLAYER(SizeClipPlayer)

} // namespace QAN
