#pragma once

#include "engine/tapes/ClipPlayer.h"

namespace QAN
{

class SpawnActorClipPlayer : public ClipPlayer
{
    QAN_DECLARE_CLIP_PLAYER(SpawnActorClipPlayer, ClipPlayer)
};

} // namespace QAN
