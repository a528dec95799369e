/*
 * Resets a view's post-process record and merges others into it. Merging goes block by block, and
 * a block already in use is never replaced, so among several records the first to use an effect
 * wins and merge order matters.
 */
#include "engine/display/AfterFx/AFXPostProcess.h"

namespace QAN
{

namespace
{
// Blocks that only come over when the other record uses them.
template <typename Block>
void afxTakeIfUsed(Block& mine, const Block& theirs, f32 fade)
{
    if (mine.m_use == 0 && theirs.m_use != 0)
    {
        mine = theirs;
        mine.m_fade = fade;
    }
}

// Blocks that come over whenever this record leaves them unused.
template <typename Block>
void afxTakeIfFree(Block& mine, const Block& theirs, f32 fade)
{
    // An unused block is copied too, settings included; its m_use stays 0, so a later merge can
    // still replace it.
    if (mine.m_use == 0)
    {
        mine = theirs;
        mine.m_fade = fade;
    }
}
} // namespace

void AFXPostProcess::reset()
{
    m_blur = AFX_BlurParam();
    m_glow = AFX_GlowParam();
    m_colorSetting = AFX_ColorSettingParam();
    m_refraction = AFX_RefractionParam();
    m_tile = AFX_TileParam();
    m_mosaic = AFX_MosaicParam();
    m_negatif = AFX_NegatifParam();
    m_kalei = AFX_KaleiParam();
    m_eyeFish = AFX_EyeFishParam();
    m_mirror = AFX_MirrorParam();
    m_oldTV = AFX_OldTVParam();
    m_noise = AFX_NoiseParam();
    m_fadeFactor = 0.0f;
}

void AFXPostProcess::mergePostProcess(const AFXPostProcess& other)
{
    const f32 fade = other.m_fadeFactor;
    // Written as a negation so that a NaN fade is turned away as well.
    if (!(fade > 0.0f))
        return;
    afxTakeIfUsed(m_blur, other.m_blur, fade);
    afxTakeIfUsed(m_glow, other.m_glow, fade);
    afxTakeIfUsed(m_colorSetting, other.m_colorSetting, fade);
    afxTakeIfFree(m_refraction, other.m_refraction, fade);
    afxTakeIfFree(m_tile, other.m_tile, fade);
    afxTakeIfFree(m_mosaic, other.m_mosaic, fade);
    afxTakeIfFree(m_negatif, other.m_negatif, fade);
    afxTakeIfFree(m_kalei, other.m_kalei, fade);
    afxTakeIfFree(m_eyeFish, other.m_eyeFish, fade);
    afxTakeIfFree(m_mirror, other.m_mirror, fade);
    afxTakeIfFree(m_oldTV, other.m_oldTV, fade);
    afxTakeIfFree(m_noise, other.m_noise, fade);
    // The last merged fade stays: merging 0.3 then 0.8 leaves 0.8 here, while blocks taken first
    // keep 0.3.
    m_fadeFactor = fade;
}

} // namespace QAN
