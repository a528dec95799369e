#include "engine/tapes/clipplayers/AnimationClipPlayer.h"

#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP_PLAYER(AnimationClipPlayer)

} // namespace QAN
