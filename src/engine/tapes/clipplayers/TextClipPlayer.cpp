#include "engine/tapes/clipplayers/TextClipPlayer.h"

#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP_PLAYER(TextClipPlayer)

} // namespace QAN
