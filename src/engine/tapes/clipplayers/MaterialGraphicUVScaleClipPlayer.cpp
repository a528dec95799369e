/*
 * Scales a texture-coordinate modifier about a pivot, with one curve for each axis of either.
 * update evaluates the curves and reinit supplies the resting values; both hand a scale block to
 * forEachUvModifier, which calls applyValue on the modifier the clip selects.
 */
#include "engine/tapes/clipplayers/MaterialGraphicUVScaleClipPlayer.h"

#include "core/memory/Memory.h"
#include "engine/display/material/MaterialLayer.h"
#include "engine/tapes/clips/MaterialGraphicUVScaleClip.h"


namespace QAN
{

QAN_IMPLEMENT_ACTING_CLIP_PLAYER(MaterialGraphicUVScaleClipPlayer)


void MaterialGraphicUVScaleClipPlayer::update(f64 localTime)
{
    const MaterialGraphicUVScaleClip* clip = DynamicCast<MaterialGraphicUVScaleClip>(m_clip);
    if (!clip)
        return;
    MaterialGraphicParams_Scale params;
    params.uv.set(localTime, clip->m_curve_scaleU, clip->m_curve_scaleV);
    params.pivot.set(localTime, clip->m_curve_PivotX, clip->m_curve_PivotY);
    forEachUvModifier(&params);
}

void MaterialGraphicUVScaleClipPlayer::reinit()
{
    MaterialGraphicClipPlayer::reinit();
    const MaterialGraphicUVScaleClip* clip = DynamicCast<MaterialGraphicUVScaleClip>(m_clip);
    if (!clip)
        return;
    MaterialGraphicParams_Scale params;
    // The two pairs rest at different values: 1 leaves the size unchanged, while the pivot goes
    // back to 0.5. A scale of 0 would collapse the coordinates.
    params.uv.clear(clip->m_curve_scaleU, clip->m_curve_scaleV, 1.0f);
    params.pivot.clear(clip->m_curve_PivotX, clip->m_curve_PivotY, 0.5f);
    forEachUvModifier(&params);
}

void MaterialGraphicUVScaleClipPlayer::applyValue(UVModifier& modifier, MaterialGraphicParams* params)
{
    // The cast is unchecked, so params must be the scale block that update and reinit build. Each
    // of the four components is tested separately: a clip that sets only the U scale to 2 leaves
    // the V scale and both pivot offsets alone.
    const MaterialGraphicParams_Scale& scale = *static_cast<MaterialGraphicParams_Scale*>(params);
    if (scale.uv.m_isSet[0])
        modifier.m_scaleU = scale.uv.m_values[0];
    if (scale.uv.m_isSet[1])
        modifier.m_scaleV = scale.uv.m_values[1];
    if (scale.pivot.m_isSet[0])
        modifier.m_scaleOffsetU = scale.pivot.m_values[0];
    if (scale.pivot.m_isSet[1])
        modifier.m_scaleOffsetV = scale.pivot.m_values[1];
}

} // namespace QAN
