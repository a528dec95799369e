#include "engine/tapes/clipplayers/FXClipPlayer.h"

#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP_PLAYER(FXClipPlayer)

} // namespace QAN
