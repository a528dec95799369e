#pragma once

#include "engine/tapes/clipplayers/MaterialGraphicClipPlayer.h"

namespace QAN
{

// Spins the modifier (the angle curve gives the speed) about the pivot
// while the clip plays; the spinning stops when it ends.
class MaterialGraphicUVAnimRotationClipPlayer : public MaterialGraphicClipPlayer
{
    QAN_DECLARE_ACTING_CLIP_PLAYER(MaterialGraphicUVAnimRotationClipPlayer, MaterialGraphicClipPlayer)

public:
    void update(f64 localTime) override;
    void reinit() override;
    void onExit() override;
    using MaterialGraphicClipPlayer::applyValue;
    void applyValue(UVModifier& modifier, MaterialGraphicParams* params) override;

private:
    void switchOff();
};

} // namespace QAN
