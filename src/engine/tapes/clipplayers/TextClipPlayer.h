#pragma once

#include "engine/tapes/ClipPlayerWithActor.h"

namespace QAN
{

class TextClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_CLIP_PLAYER(TextClipPlayer, ClipPlayerWithActor)
};

} // namespace QAN
