#include "engine/tapes/clipplayers/TapeLauncherClipPlayer.h"

#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP_PLAYER(TapeLauncherClipPlayer)

} // namespace QAN
