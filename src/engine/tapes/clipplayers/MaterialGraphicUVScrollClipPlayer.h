#pragma once

#include "engine/tapes/clipplayers/MaterialGraphicClipPlayer.h"

namespace QAN
{

// Scrolls the modifier (the curves give the speed) while the clip plays;
// the scrolling stops and the translation goes back to 0 when it ends.
class MaterialGraphicUVScrollClipPlayer : public MaterialGraphicClipPlayer
{
    QAN_DECLARE_ACTING_CLIP_PLAYER(MaterialGraphicUVScrollClipPlayer, MaterialGraphicClipPlayer)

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
