#include "engine/tapes/clipplayers/TapeReferenceClipPlayer.h"

#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP_PLAYER(TapeReferenceClipPlayer)

} // namespace QAN
