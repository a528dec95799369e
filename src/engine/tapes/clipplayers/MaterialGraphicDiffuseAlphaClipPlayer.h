#pragma once

#include "engine/tapes/clipplayers/MaterialGraphicClipPlayer.h"

namespace QAN
{

// Alpha of the layer colour where the curve has keys.
class MaterialGraphicDiffuseAlphaClipPlayer : public MaterialGraphicClipPlayer
{
    QAN_DECLARE_ACTING_CLIP_PLAYER(MaterialGraphicDiffuseAlphaClipPlayer, MaterialGraphicClipPlayer)

public:
    void update(f64 localTime) override;
    void reinit() override;
    using MaterialGraphicClipPlayer::applyValue;
    void applyValue(MaterialLayer& layer, MaterialGraphicParams* params) override;
};

} // namespace QAN
