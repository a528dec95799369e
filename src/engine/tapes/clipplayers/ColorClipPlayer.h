#pragma once

#include "engine/tapes/clipplayers/ActingClipPlayer.h"
#include "engine/tapes/ClipPlayerWithActor.h"

namespace QAN
{

struct FrameValue3;

// Red, green and blue of the targets: sub-scenes (friezes, then actors), else
// the first graphic component, text box or clear colour. Only the channels
// whose curves have keys change.
class ColorClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_ACTING_CLIP_PLAYER(ColorClipPlayer, ClipPlayerWithActor)

public:
    void update(f64 localTime) override;
    void reinit() override;
    void setValue(const FrameValue3& value);
};

} // namespace QAN
