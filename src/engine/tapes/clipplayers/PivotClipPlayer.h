#pragma once

#include "core/math/vec3d.h"
#include "engine/tapes/ClipPlayerWithActor.h"
#include "engine/tapes/clipplayers/ActingClipPlayer.h"
#include "engine/tapes/clipplayers/SavedByActor.h"

namespace QAN
{

struct FrameValue2;

// Moves the anchor of the targets' material graphic while the clip plays and
// puts anchors and positions back afterwards. What it saves is keyed by the
// actor's handle, so an actor destroyed meanwhile (or another one built at
// the same address) is never written.
class PivotClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_ACTING_CLIP_PLAYER(PivotClipPlayer, ClipPlayerWithActor)

public:
    void update(f64 localTime) override;
    void onEnter() override;
    void onExit() override;
    void reinit() override;
    void setValue(s32 anchor, const FrameValue2& value);

    SavedByActor<s32> m_savedAnchors;
    SavedByActor<Vec3d> m_savedActorsInitialPos;
    SavedByActor<Vec3d> m_savedActorsPos;
};

} // namespace QAN
