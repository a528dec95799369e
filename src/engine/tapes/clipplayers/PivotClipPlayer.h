#pragma once

#include "engine/tapes/ClipPlayerWithActor.h"

namespace QAN
{

class PivotClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_CLIP_PLAYER(PivotClipPlayer, ClipPlayerWithActor)
};

} // namespace QAN
