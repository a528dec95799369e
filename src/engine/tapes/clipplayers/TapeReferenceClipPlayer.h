#pragma once

#include "engine/tapes/ClipPlayer.h"

namespace QAN
{

class TapeReferenceClipPlayer : public ClipPlayer
{
    QAN_DECLARE_CLIP_PLAYER(TapeReferenceClipPlayer, ClipPlayer)
};

} // namespace QAN
