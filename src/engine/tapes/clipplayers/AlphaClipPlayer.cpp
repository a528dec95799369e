#include "engine/tapes/clipplayers/AlphaClipPlayer.h"

#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP_PLAYER(AlphaClipPlayer)

} // namespace QAN
