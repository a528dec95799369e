#pragma once

#include "core/Types.h"
#include "engine/display/AFX_Params.h"
#include "engine/resources/ResourceID.h"

namespace QAN
{

// The post-process record of a view: one block of each after-effect. The
// renderer resets one per view drawn and merges the records of the view's
// post-process components into it.
class AFXPostProcess
{
public:
    // Every block back to its defaults and the fade to 0; the custom textures
    // stay as they are.
    void reset();
    // Takes over, from a record that is fading in (fade factor above 0), the
    // blocks this one leaves unused, each marked with that record's fade.
    void mergePostProcess(const AFXPostProcess& other);
    void setFadeFactor(f32 fade) { m_fadeFactor = fade; }

    ResourceID m_customTextureID[2];
    AFX_BlurParam m_blur;
    AFX_GlowParam m_glow;
    AFX_ColorSettingParam m_colorSetting;
    AFX_RefractionParam m_refraction;
    AFX_TileParam m_tile;
    AFX_MosaicParam m_mosaic;
    AFX_NegatifParam m_negatif;
    AFX_KaleiParam m_kalei;
    AFX_EyeFishParam m_eyeFish;
    AFX_MirrorParam m_mirror;
    AFX_OldTVParam m_oldTV;
    AFX_NoiseParam m_noise;
    f32 m_fadeFactor = 0.0f;
};

} // namespace QAN
