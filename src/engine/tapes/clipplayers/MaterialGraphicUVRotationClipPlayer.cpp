/*
 * Sets a fixed angle and pivot on a texture-coordinate modifier from up to three curves, and
 * returns them to rest on reinit. Both paths go through forEachUvModifier to applyValue, which
 * leaves the writing of angle and pivot to applyRotation and then clears the spinning flag.
 */
#include "engine/tapes/clipplayers/MaterialGraphicUVRotationClipPlayer.h"

#include "core/memory/Memory.h"
#include "engine/display/material/MaterialLayer.h"
#include "engine/tapes/clips/MaterialGraphicUVRotationClip.h"

namespace QAN
{

QAN_IMPLEMENT_ACTING_CLIP_PLAYER(MaterialGraphicUVRotationClipPlayer)


void MaterialGraphicUVRotationClipPlayer::update(f64 localTime)
{
    const MaterialGraphicUVRotationClip* clip = DynamicCast<MaterialGraphicUVRotationClip>(m_clip);
    if (!clip)
        return;
    MaterialGraphicParams_Rotation params;
    params.angle.set(localTime, clip->m_curve_angle);
    params.pivot.set(localTime, clip->m_curve_PivotX, clip->m_curve_PivotY);
    forEachUvModifier(&params);
}

void MaterialGraphicUVRotationClipPlayer::reinit()
{
    MaterialGraphicClipPlayer::reinit();
    const MaterialGraphicUVRotationClip* clip = DynamicCast<MaterialGraphicUVRotationClip>(m_clip);
    if (!clip)
        return;
    MaterialGraphicParams_Rotation params;
    // Rest is angle 0 about a pivot of 0.5 on both axes, not about the 0 corner.
    params.angle.clear(clip->m_curve_angle, 0.0f);
    params.pivot.clear(clip->m_curve_PivotX, clip->m_curve_PivotY, 0.5f);
    forEachUvModifier(&params);
}

void MaterialGraphicUVRotationClipPlayer::applyValue(UVModifier& modifier, MaterialGraphicParams* params)
{
    const MaterialGraphicParams_Rotation& rotation = *static_cast<MaterialGraphicParams_Rotation*>(params);
    applyRotation(modifier, rotation.angle, rotation.pivot);
    // m_rotation is read as a speed while spinning is on, so the flag has to be cleared for the
    // angle to hold still. This happens even if no curve is set.
    modifier.m_animRotation = 0;
}

// Leaves m_animRotation to the caller, since the two players that share this need opposite values.
// With only the pivot's first component set, to 0.25, m_rotationOffsetU becomes 0.25 and the angle
// and m_rotationOffsetV stay as they were.
void MaterialGraphicUVRotationClipPlayer::applyRotation(UVModifier& modifier, const FrameValue1& angle,
                                                        const FrameValue2& pivot)
{
    if (angle.m_isSet[0])
        modifier.m_rotation = angle.m_values[0];
    if (pivot.m_isSet[0])
        modifier.m_rotationOffsetU = pivot.m_values[0];
    if (pivot.m_isSet[1])
        modifier.m_rotationOffsetV = pivot.m_values[1];
}

} // namespace QAN
