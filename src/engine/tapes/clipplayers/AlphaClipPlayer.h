#pragma once

#include "engine/tapes/ClipPlayerWithActor.h"

namespace QAN
{

class AlphaClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_CLIP_PLAYER(AlphaClipPlayer, ClipPlayerWithActor)
};

} // namespace QAN
