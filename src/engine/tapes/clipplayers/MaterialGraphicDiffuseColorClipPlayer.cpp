/*
 * Drives red, green and blue of the clip's layer from three independent curves and leaves alpha
 * alone. update and reinit both build a colour block and send it through forEachMaterialLayer;
 * applyValue then copies the channels flagged as set.
 */
#include "engine/tapes/clipplayers/MaterialGraphicDiffuseColorClipPlayer.h"

#include "core/memory/Memory.h"
#include "engine/display/material/MaterialLayer.h"
#include "engine/tapes/clips/MaterialGraphicDiffuseColorClip.h"

namespace QAN
{

QAN_IMPLEMENT_ACTING_CLIP_PLAYER(MaterialGraphicDiffuseColorClipPlayer)


void MaterialGraphicDiffuseColorClipPlayer::update(f64 localTime)
{
    const MaterialGraphicDiffuseColorClip* clip = DynamicCast<MaterialGraphicDiffuseColorClip>(m_clip);
    if (!clip)
        return;
    MaterialGraphicParams_Color params;
    params.color.set(localTime, clip->m_curve_r, clip->m_curve_g, clip->m_curve_b);
    forEachMaterialLayer(&params);
}

void MaterialGraphicDiffuseColorClipPlayer::reinit()
{
    MaterialGraphicClipPlayer::reinit();
    const MaterialGraphicDiffuseColorClip* clip = DynamicCast<MaterialGraphicDiffuseColorClip>(m_clip);
    if (!clip)
        return;
    MaterialGraphicParams_Color params;
    // Neutral is 1 for each channel. The curves are passed along with it because the flags in the
    // block still decide what applyValue writes.
    params.color.clear(clip->m_curve_r, clip->m_curve_g, clip->m_curve_b, 1.0f);
    forEachMaterialLayer(&params);
}

void MaterialGraphicDiffuseColorClipPlayer::applyValue(MaterialLayer& layer, MaterialGraphicParams* params)
{
    const FrameValue3& color = static_cast<MaterialGraphicParams_Color*>(params)->color;
    // Each channel has its own flag: if only green is set, with 0.5, then m_g becomes 0.5 and red
    // and blue keep what the layer already had.
    if (color.m_isSet[0])
        layer.m_color.m_r = color.m_values[0];
    if (color.m_isSet[1])
        layer.m_color.m_g = color.m_values[1];
    if (color.m_isSet[2])
        layer.m_color.m_b = color.m_values[2];
}

} // namespace QAN
