#include "engine/tapes/clipplayers/ProportionClipPlayer.h"

#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP_PLAYER(ProportionClipPlayer)

} // namespace QAN
