#include "engine/tapes/clipplayers/MaterialGraphicUVTranslationClipPlayer.h"

#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CLIP_PLAYER(MaterialGraphicUVTranslationClipPlayer)

} // namespace QAN
