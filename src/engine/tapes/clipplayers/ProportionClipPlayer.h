#pragma once

#include "engine/tapes/clipplayers/ActingClipPlayer.h"
#include "engine/tapes/ClipPlayerWithActor.h"

namespace QAN
{

// The targets' bound scale as a multiple of their initial scale.
class ProportionClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_ACTING_CLIP_PLAYER(ProportionClipPlayer, ClipPlayerWithActor)

public:
    void update(f64 localTime) override;
    void reinit() override;
};

} // namespace QAN
