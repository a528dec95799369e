#pragma once

#include "engine/tapes/clipplayers/MaterialGraphicClipPlayer.h"

namespace QAN
{

// Fixed translation of the modifier where the curves have keys; switches
// its scrolling off.
class MaterialGraphicUVTranslationClipPlayer : public MaterialGraphicClipPlayer
{
    QAN_DECLARE_ACTING_CLIP_PLAYER(MaterialGraphicUVTranslationClipPlayer, MaterialGraphicClipPlayer)

public:
    void update(f64 localTime) override;
    void reinit() override;
    using MaterialGraphicClipPlayer::applyValue;
    void applyValue(UVModifier& modifier, MaterialGraphicParams* params) override;
};

} // namespace QAN
