/*
 * Turns on the spinning of a texture-coordinate modifier while the clip is alive and turns it off
 * on exit or reinit. update and switchOff fill the same kind of block, with enable at 1 or 0, and
 * send it through forEachUvModifier to applyValue. Angle and pivot are written by the helper of
 * the fixed rotation player, so both players act on the same fields.
 */
#include "engine/tapes/clipplayers/MaterialGraphicUVAnimRotationClipPlayer.h"

#include "core/memory/Memory.h"
#include "engine/display/material/MaterialLayer.h"
#include "engine/tapes/clips/MaterialGraphicUVAnimRotationClip.h"
#include "engine/tapes/clipplayers/MaterialGraphicUVRotationClipPlayer.h"

namespace QAN
{

QAN_IMPLEMENT_ACTING_CLIP_PLAYER(MaterialGraphicUVAnimRotationClipPlayer)


void MaterialGraphicUVAnimRotationClipPlayer::update(f64 localTime)
{
    // The seek evaluation updates ended clips without entering them: they
    // must not leave the spinning on.
    if (!m_alive)
        return;
    const MaterialGraphicUVAnimRotationClip* clip = DynamicCast<MaterialGraphicUVAnimRotationClip>(m_clip);
    if (!clip)
        return;
    MaterialGraphicParams_AnimRotation params;
    params.enable = 1;
    params.angle.set(localTime, clip->m_curve_angle);
    params.pivot.set(localTime, clip->m_curve_PivotX, clip->m_curve_PivotY);
    forEachUvModifier(&params);
}

void MaterialGraphicUVAnimRotationClipPlayer::switchOff()
{
    const MaterialGraphicUVAnimRotationClip* clip = DynamicCast<MaterialGraphicUVAnimRotationClip>(m_clip);
    if (!clip)
        return;
    // The angle is reset along with the flag: m_rotation also serves as the fixed angle, so a
    // leftover speed would otherwise show as a tilt.
    MaterialGraphicParams_AnimRotation params;
    params.enable = 0;
    params.angle.clear(clip->m_curve_angle, 0.0f);
    params.pivot.clear(clip->m_curve_PivotX, clip->m_curve_PivotY, 0.5f);
    forEachUvModifier(&params);
}

void MaterialGraphicUVAnimRotationClipPlayer::reinit()
{
    MaterialGraphicClipPlayer::reinit();
    switchOff();
}

void MaterialGraphicUVAnimRotationClipPlayer::onExit()
{
    // Exit and reinit may both run for one clip; the second call just writes the same resting
    // values again.
    switchOff();
}

void MaterialGraphicUVAnimRotationClipPlayer::applyValue(UVModifier& modifier, MaterialGraphicParams* params)
{
    const MaterialGraphicParams_AnimRotation& rotation = *static_cast<MaterialGraphicParams_AnimRotation*>(params);
    MaterialGraphicUVRotationClipPlayer::applyRotation(modifier, rotation.angle, rotation.pivot);
    // The flag is written even when no curve is set, so a clip without keys still starts the
    // spinning with the angle the modifier already holds.
    modifier.m_animRotation = rotation.enable;
}

} // namespace QAN
