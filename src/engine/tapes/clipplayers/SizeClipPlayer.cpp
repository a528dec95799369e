/*
 * Samples two curves at the clip's local time and writes the result as bound scale on the targets;
 * a reinit puts the initial scales back.
 */
#include "engine/tapes/clipplayers/SizeClipPlayer.h"

#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/tapes/clips/SizeClip.h"
#include "engine/tapes/curvehelper/CurveKeyValue.h"

namespace QAN
{

QAN_IMPLEMENT_ACTING_CLIP_PLAYER(SizeClipPlayer)

void SizeClipPlayer::resetScale(const vector<Actor*>& actors)
{
    for (Actor* actor : actors)
    {
        // An initial scale of 2 with a factor of 1.5 gives 3 for a 2D actor; other actors keep 2.
        Vec2d scale = actor->getLocalInitialScale();
        if (actor->getIs2D())
            scale = scale * Pickable::referenceToCurrentResolutionFactor();
        actor->setScale(scale);
    }
}

void SizeClipPlayer::update(f64 localTime)
{
    const SizeClip* clip = DynamicCast<SizeClip>(m_clip);
    if (!clip)
        return;
    FrameValue2 value;
    value.set(localTime, clip->m_curve_x, clip->m_curve_y);
    value.avoidZeroValue();
    // A zero base makes the sampled scale absolute instead of an offset from the initial one.
    const Vec2d zero(0.0f, 0.0f);
    for (Actor* actor : updateActorArray())
        actor->setBoundScale(value.getActiveValue(actor->getBoundScale(), zero));
}

void SizeClipPlayer::reinit()
{
    ClipPlayerWithActor::reinit();
    resetScale(updateActorArray());
}

} // namespace QAN
