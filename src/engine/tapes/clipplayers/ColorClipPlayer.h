#pragma once

#include "engine/tapes/ClipPlayerWithActor.h"

namespace QAN
{

class ColorClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_CLIP_PLAYER(ColorClipPlayer, ClipPlayerWithActor)
};

} // namespace QAN
