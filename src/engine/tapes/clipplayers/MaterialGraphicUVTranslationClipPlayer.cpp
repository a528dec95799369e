/*
 * Sets a fixed offset on a texture-coordinate modifier from two curves and returns it to 0 on
 * reinit. Both paths pass a translation block through forEachUvModifier to applyValue, which
 * writes the axes that are set and ends any scrolling.
 */
#include "engine/tapes/clipplayers/MaterialGraphicUVTranslationClipPlayer.h"

#include "core/memory/Memory.h"
#include "engine/display/material/MaterialLayer.h"
#include "engine/tapes/clips/MaterialGraphicUVTranslationClip.h"

namespace QAN
{

QAN_IMPLEMENT_ACTING_CLIP_PLAYER(MaterialGraphicUVTranslationClipPlayer)


void MaterialGraphicUVTranslationClipPlayer::update(f64 localTime)
{
    const MaterialGraphicUVTranslationClip* clip = DynamicCast<MaterialGraphicUVTranslationClip>(m_clip);
    if (!clip)
        return;
    MaterialGraphicParams_Translation params;
    params.uv.set(localTime, clip->m_curve_U, clip->m_curve_V);
    forEachUvModifier(&params);
}

void MaterialGraphicUVTranslationClipPlayer::reinit()
{
    MaterialGraphicClipPlayer::reinit();
    const MaterialGraphicUVTranslationClip* clip = DynamicCast<MaterialGraphicUVTranslationClip>(m_clip);
    if (!clip)
        return;
    MaterialGraphicParams_Translation params;
    params.uv.clear(clip->m_curve_U, clip->m_curve_V, 0.0f);
    forEachUvModifier(&params);
}

void MaterialGraphicUVTranslationClipPlayer::applyValue(UVModifier& modifier, MaterialGraphicParams* params)
{
    const FrameValue2& uv = static_cast<MaterialGraphicParams_Translation*>(params)->uv;
    if (uv.m_isSet[0])
        modifier.m_translationU = uv.m_values[0];
    if (uv.m_isSet[1])
        modifier.m_translationV = uv.m_values[1];
    // The translation fields are read as speeds while these flags are on, so both are cleared for
    // the offset to hold still. An axis without a value is also stopped and keeps its stored
    // translation. When a scroll clip drives the same modifier, the last of the two to be applied
    // decides.
    modifier.m_animTranslationU = 0;
    modifier.m_animTranslationV = 0;
}

} // namespace QAN
