#include "engine/tapes/clipplayers/RotationClipPlayer.h"

#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP_PLAYER(RotationClipPlayer)

} // namespace QAN
