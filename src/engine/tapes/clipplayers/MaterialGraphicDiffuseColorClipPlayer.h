#pragma once

#include "engine/tapes/clipplayers/MaterialGraphicClipPlayer.h"

namespace QAN
{

// Red, green and blue of the layer colour where the curves have keys.
class MaterialGraphicDiffuseColorClipPlayer : public MaterialGraphicClipPlayer
{
    QAN_DECLARE_ACTING_CLIP_PLAYER(MaterialGraphicDiffuseColorClipPlayer, MaterialGraphicClipPlayer)

public:
    void update(f64 localTime) override;
    void reinit() override;
    using MaterialGraphicClipPlayer::applyValue;
    void applyValue(MaterialLayer& layer, MaterialGraphicParams* params) override;
};

} // namespace QAN
