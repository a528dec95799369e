#include "engine/tapes/clipplayers/SoundSetClipPlayer.h"

#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP_PLAYER(SoundSetClipPlayer)

} // namespace QAN
