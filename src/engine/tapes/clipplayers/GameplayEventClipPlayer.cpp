#include "engine/tapes/clipplayers/GameplayEventClipPlayer.h"

#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP_PLAYER(GameplayEventClipPlayer)

} // namespace QAN
