/*
 * Instantiates the acting-player macro for a class that inherits its playback from SizeClipPlayer.
 */
#include "engine/tapes/clipplayers/ScaleClipPlayer.h"

#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_ACTING_CLIP_PLAYER(ScaleClipPlayer)

} // namespace QAN
