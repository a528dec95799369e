#pragma once

#include "engine/tapes/ClipPlayerWithActor.h"

namespace QAN
{

class TapeLauncherClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_CLIP_PLAYER(TapeLauncherClipPlayer, ClipPlayerWithActor)
};

} // namespace QAN
