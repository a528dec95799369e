#pragma once

#include "engine/tapes/clipplayers/MaterialGraphicClipPlayer.h"

namespace QAN
{

// Switches the layer on or off for the clip's time. Only material
// graphics take back their initial flag: a mesh's layer stays as the clip
// left it.
class MaterialGraphicEnableLayerClipPlayer : public MaterialGraphicClipPlayer
{
    QAN_DECLARE_ACTING_CLIP_PLAYER(MaterialGraphicEnableLayerClipPlayer, MaterialGraphicClipPlayer)

public:
    void update(f64 localTime) override;
    void reinit() override;
    using MaterialGraphicClipPlayer::applyValue;
    void applyValue(MaterialLayer& layer, MaterialGraphicParams* params) override;
    void restoreInitialState();
};

} // namespace QAN
