/*
 * Drives the targets' bound scale as a ratio to their initial scale. update evaluates the two
 * curves once, then works out each actor's present ratio, lets the curves replace it and
 * multiplies back by the initial scale. reinit hands the targets to the reset shared with the size
 * player.
 */
#include "engine/tapes/clipplayers/ProportionClipPlayer.h"

#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/tapes/clipplayers/SizeClipPlayer.h"
#include "engine/tapes/clips/ProportionClip.h"
#include "engine/tapes/curvehelper/CurveKeyValue.h"

namespace QAN
{

QAN_IMPLEMENT_ACTING_CLIP_PLAYER(ProportionClipPlayer)

void ProportionClipPlayer::update(f64 localTime)
{
    const ProportionClip* clip = DynamicCast<ProportionClip>(m_clip);
    if (!clip)
        return;
    FrameValue2 value;
    value.set(localTime, clip->m_curve_x, clip->m_curve_y);
    value.avoidZeroValue();
    const Vec2d zero(0.0f, 0.0f);
    for (Actor* actor : updateActorArray())
    {
        const Vec2d initial = actor->getBoundInitialScale();
        const Vec2d current = actor->getBoundScale();
        // An axis whose initial scale is zero has no proportion: it keeps its
        // current scale rather than going through a division by zero.
        const Vec2d ratio(initial.m_x != 0.0f ? current.m_x / initial.m_x : 1.0f,
                          initial.m_y != 0.0f ? current.m_y / initial.m_y : 1.0f);
        // The present ratio is what an axis without a key falls back on. With initial scale 2 and
        // current scale 3 the ratio is 1.5: unkeyed, the axis returns to 1.5 * 2 = 3; keyed at 2,
        // it becomes 4.
        const Vec2d r = value.getActiveValue(ratio, zero);
        const Vec2d scale(initial.m_x != 0.0f ? r.m_x * initial.m_x : current.m_x,
                          initial.m_y != 0.0f ? r.m_y * initial.m_y : current.m_y);
        actor->setBoundScale(scale);
    }
}

void ProportionClipPlayer::reinit()
{
    ClipPlayerWithActor::reinit();
    SizeClipPlayer::resetScale(updateActorArray());
}

} // namespace QAN
