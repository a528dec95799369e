#include "engine/tapes/clipplayers/PivotClipPlayer.h"

#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP_PLAYER(PivotClipPlayer)

} // namespace QAN
