#pragma once

#include "engine/tapes/ClipPlayerWithActor.h"

namespace QAN
{

class TranslationClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_CLIP_PLAYER(TranslationClipPlayer, ClipPlayerWithActor)
};

} // namespace QAN
