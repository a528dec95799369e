#pragma once

#include "engine/tapes/clipplayers/ActingClipPlayer.h"
#include "engine/tapes/ClipPlayerWithActor.h"

namespace QAN
{

// Opacity of the targets: sub-scenes (their friezes, then their actors),
// else the first graphic component, else the text box.
class AlphaClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_ACTING_CLIP_PLAYER(AlphaClipPlayer, ClipPlayerWithActor)

public:
    void update(f64 localTime) override;
    void reinit() override;
    void setValue(f32 alpha);
};

} // namespace QAN
