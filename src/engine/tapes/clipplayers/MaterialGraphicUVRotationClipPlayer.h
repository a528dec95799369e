#pragma once

#include "engine/tapes/clipplayers/MaterialGraphicClipPlayer.h"

namespace QAN
{

// Fixed rotation of the modifier and its pivot where the curves have keys;
// switches its spinning off.
class MaterialGraphicUVRotationClipPlayer : public MaterialGraphicClipPlayer
{
    QAN_DECLARE_ACTING_CLIP_PLAYER(MaterialGraphicUVRotationClipPlayer, MaterialGraphicClipPlayer)

public:
    void update(f64 localTime) override;
    void reinit() override;
    using MaterialGraphicClipPlayer::applyValue;
    void applyValue(UVModifier& modifier, MaterialGraphicParams* params) override;
    // Angle and pivot where driven; shared with the spinning rotation.
    static void applyRotation(UVModifier& modifier, const FrameValue1& angle, const FrameValue2& pivot);
};

} // namespace QAN
