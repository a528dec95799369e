#include "engine/tapes/clipplayers/TranslationClipPlayer.h"

#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP_PLAYER(TranslationClipPlayer)

} // namespace QAN
