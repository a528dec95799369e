#include "engine/tapes/clipplayers/SpawnActorClipPlayer.h"

#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP_PLAYER(SpawnActorClipPlayer)

} // namespace QAN
