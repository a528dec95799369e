#pragma once

#include "core/Types.h"
#include "engine/tapes/clips/MaterialGraphicClip.h"

namespace QAN
{

// Switches the layer on or off for the clip's time.
class MaterialGraphicEnableLayerClip : public MaterialGraphicClip
{
    QAN_DECLARE_CLIP(MaterialGraphicEnableLayerClip, MaterialGraphicClip, 56)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    s32 m_layerEnabled = 1;
};

} // namespace QAN
