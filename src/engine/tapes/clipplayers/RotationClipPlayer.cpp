/*
 * Turns the targets around z and tilts their material graphic and mesh by x and y. update
 * evaluates the three curves and reinit supplies 0 for them; both end in setValue, which treats
 * the actor, its graphic and its mesh separately.
 */
#include "engine/tapes/clipplayers/RotationClipPlayer.h"

#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/MaterialGraphicComponent.h"
#include "engine/actors/components/mesh3DComponent.h"
#include "engine/tapes/clips/RotationClip.h"
#include "engine/tapes/curvehelper/CurveKeyValue.h"

namespace QAN
{

QAN_IMPLEMENT_ACTING_CLIP_PLAYER(RotationClipPlayer)

void RotationClipPlayer::update(f64 localTime)
{
    const RotationClip* clip = DynamicCast<RotationClip>(m_clip);
    if (!clip)
        return;
    FrameValue3 value;
    value.set(localTime, clip->m_curve_x, clip->m_curve_y, clip->m_curve_z);
    setValue(value);
}

void RotationClipPlayer::reinit()
{
    ClipPlayerWithActor::reinit();
    const RotationClip* clip = DynamicCast<RotationClip>(m_clip);
    if (!clip)
        return;
    FrameValue3 value;
    // A z of 0 does not mean angle 0: setValue adds the initial angle, so the actor returns to
    // where it started.
    value.clear(clip->m_curve_x, clip->m_curve_y, clip->m_curve_z, 0.0f);
    setValue(value);
}

void RotationClipPlayer::setValue(const FrameValue3& value)
{
    const Vec3d zero(0.0f, 0.0f, 0.0f);
    for (Actor* actor : updateActorArray())
    {
        // The sum starts from the initial angle, not the current one, so repeated updates do not
        // pile up: initial 1 and curve 0.5 give 1.5 on each call.
        if (value.m_isSet[2])
            actor->setBoundLocalAngle(value.m_values[2] + actor->getBoundLocalInitialAngle());
        if (MaterialGraphicComponent* graphic = actor->GetComponent<MaterialGraphicComponent>())
        {
            // The graphic has only two tilt angles, so the third slot is filler and is dropped
            // again below. An axis without a key keeps its current tilt.
            const Vec3d current(graphic->m_angleXY.m_x, graphic->m_angleXY.m_y, 0.0f);
            const Vec3d angles = value.getActiveValue(current, zero);
            graphic->setRotationXY(angles.getX(), angles.getY());
        }
        // The mesh takes the evaluated x and y even where no key drives them.
        if (Mesh3DComponent* mesh = actor->GetComponent<Mesh3DComponent>())
            mesh->setOrientationFromAngleXY(value.m_values[0], value.m_values[1]);
    }
}

} // namespace QAN
