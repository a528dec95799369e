/*
 * Turns three curves into an offset from the initial bound position. update samples them at the
 * local time, reinit uses a zero offset, and both write through setValue.
 */
#include "engine/tapes/clipplayers/TranslationClipPlayer.h"

#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/tapes/clips/TranslationClip.h"
#include "engine/tapes/curvehelper/CurveKeyValue.h"

namespace QAN
{

QAN_IMPLEMENT_ACTING_CLIP_PLAYER(TranslationClipPlayer)

void TranslationClipPlayer::update(f64 localTime)
{
    const TranslationClip* clip = DynamicCast<TranslationClip>(m_clip);
    if (!clip)
        return;
    FrameValue3 value;
    value.set(localTime, clip->m_curve_x, clip->m_curve_y, clip->m_curve_z);
    setValue(value);
}

void TranslationClipPlayer::reinit()
{
    ClipPlayerWithActor::reinit();
    const TranslationClip* clip = DynamicCast<TranslationClip>(m_clip);
    if (!clip)
        return;
    FrameValue3 value;
    // An offset of 0 on an initial x of 5 gives 5, which puts the target back at its start.
    value.clear(clip->m_curve_x, clip->m_curve_y, clip->m_curve_z, 0.0f);
    setValue(value);
}

void TranslationClipPlayer::setValue(const FrameValue3& value)
{
    for (Actor* actor : updateActorArray())
    {
        actor->setBoundLocalPos(value.getActiveValue(actor->getBoundLocalPos(), actor->getBoundLocalInitialPos()));
        // Must follow the move, since the children's world coordinates depend on the actor's new
        // position.
        actor->updateWorldCoordinatesForBoundChildren();
    }
}

} // namespace QAN
