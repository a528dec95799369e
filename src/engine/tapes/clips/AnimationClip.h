/*
 * Holds which animation the actors play and how: by default looping, at rate 1.0 from frame 0,
 * until loaded data replaces the values.
 */
#pragma once

#include "core/Types.h"
#include "core/strings/StringID.h"
#include "engine/tapes/ClipWithActor.h"

namespace QAN
{

// An animation played on the actors.
class AnimationClip : public ClipWithActor
{
    QAN_DECLARE_CLIP(AnimationClip, ClipWithActor, 60)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    StringID m_animName;
    s32 m_loop = 1;
    f32 m_playRate = 1.0f;
    s32 m_startFrame = 0;
};

} // namespace QAN
