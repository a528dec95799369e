#pragma once

#include "engine/tapes/ClipPlayerWithActor.h"

namespace QAN
{

class ProportionClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_CLIP_PLAYER(ProportionClipPlayer, ClipPlayerWithActor)
};

} // namespace QAN
