#pragma once

#include "core/Types.h"
#include "engine/tapes/clips/SizeClip.h"

namespace QAN
{

// The data of a size clip, played by its own player. Its blob form is the
// size clip's, type included: rebuilt from a blob it comes back as a SizeClip.
class ScaleClip : public SizeClip
{
    QAN_DECLARE_CLIP(ScaleClip, SizeClip, 84)

public:
    QAN_DECLARE_CLIP_PLAYING()
};

} // namespace QAN
