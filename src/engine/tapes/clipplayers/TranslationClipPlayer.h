#pragma once

#include "engine/tapes/clipplayers/ActingClipPlayer.h"
#include "engine/tapes/ClipPlayerWithActor.h"

namespace QAN
{

struct FrameValue3;

// Moves the targets by an offset from their initial local position, then
// carries their bound children along.
class TranslationClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_ACTING_CLIP_PLAYER(TranslationClipPlayer, ClipPlayerWithActor)

public:
    void update(f64 localTime) override;
    void reinit() override;
    void setValue(const FrameValue3& value);
};

} // namespace QAN
