/*
 * Drives the alpha of the clip's layer from a single curve and sets it to 1 on reinit. Both paths
 * fill the same parameter block and send it through forEachMaterialLayer, which comes back to
 * applyValue for each layer it finds.
 */
#include "engine/tapes/clipplayers/MaterialGraphicDiffuseAlphaClipPlayer.h"

#include "core/memory/Memory.h"
#include "engine/display/material/MaterialLayer.h"
#include "engine/tapes/clips/MaterialGraphicDiffuseAlphaClip.h"

namespace QAN
{

QAN_IMPLEMENT_ACTING_CLIP_PLAYER(MaterialGraphicDiffuseAlphaClipPlayer)


void MaterialGraphicDiffuseAlphaClipPlayer::update(f64 localTime)
{
    const MaterialGraphicDiffuseAlphaClip* clip = DynamicCast<MaterialGraphicDiffuseAlphaClip>(m_clip);
    if (!clip)
        return;
    FrameValue1 alpha;
    alpha.set(localTime, clip->m_curve_a);
    // applyValue writes alpha with no flag to check, so a curve that yields no value has to stop
    // here; otherwise the layers would take the default alpha of params.
    if (!alpha.m_isSet[0])
        return;
    MaterialGraphicParams_AlphaColor params;
    params.color.m_a = alpha.m_values[0];
    forEachMaterialLayer(&params);
}

void MaterialGraphicDiffuseAlphaClipPlayer::reinit()
{
    MaterialGraphicClipPlayer::reinit();
    MaterialGraphicParams_AlphaColor params;
    params.color.m_a = 1.0f;
    forEachMaterialLayer(&params);
}

void MaterialGraphicDiffuseAlphaClipPlayer::applyValue(MaterialLayer& layer, MaterialGraphicParams* params)
{
    layer.m_color.m_a = static_cast<MaterialGraphicParams_AlphaColor*>(params)->color.m_a;
}

} // namespace QAN
