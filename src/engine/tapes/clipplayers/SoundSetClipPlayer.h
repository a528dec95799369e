#pragma once

#include "engine/tapes/ClipPlayerWithActor.h"

namespace QAN
{

class SoundSetClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_CLIP_PLAYER(SoundSetClipPlayer, ClipPlayerWithActor)
};

} // namespace QAN
