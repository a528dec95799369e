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
    // Each replaces its whole block.
    void setBlurParam(AFX_BlurParam p) { m_blur = p; }
    void setGlowParam(AFX_GlowParam p) { m_glow = p; }
    void setColorSettingParam(AFX_ColorSettingParam p) { m_colorSetting = p; }
    void setRefraction(AFX_RefractionParam p) { m_refraction = p; }
    void setTileParam(AFX_TileParam p) { m_tile = p; }
    void setMosaicParam(AFX_MosaicParam p) { m_mosaic = p; }
    void setNegatifParam(AFX_NegatifParam p) { m_negatif = p; }
    void setKaleiParam(AFX_KaleiParam p) { m_kalei = p; }
    void setEyeFishParam(AFX_EyeFishParam p) { m_eyeFish = p; }
    void setMirrorParam(AFX_MirrorParam p) { m_mirror = p; }
    void setOldTVParam(AFX_OldTVParam p) { m_oldTV = p; }
    void setNoiseParam(AFX_NoiseParam p) { m_noise = p; }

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
