/*
 * Places a preview clip's picture actor on an anchor and shuts a clip down, without keeping any
 * state between calls.
 */
#include "QK/gameplay/components/UI/QK_UIVideoPreview.h"

#include "engine/actors/Actor.h"
#include "engine/actors/Bind.h"
#include "engine/actors/components/VexoComponent.h"
#include "engine/picking/Pickable.h"

namespace QAN
{

void QK_UIVideoPreview::snapToAnchor(Actor* target, Actor* anchor)
{
    if (!anchor || !target)
        return;
    // The old bind goes first, so a target can be moved from one anchor to another by calling this
    // again.
    target->unbindFromParent();
    const f32 factor = Pickable::referenceToCurrentResolutionFactor();
    target->setScale(Vec2d(factor, factor));
    target->createParentBind(0, anchor, Bind::Root, StringID::InvalidId, 0, Bind::PropInherit_UseChild, 0, 1);
    if (Bind* bind = target->getParentBind())
    {
        const Vec3d offset(0.0f, 0.0f, anchor->getLocalInitialZ());
        // Both offsets get the same value, so the bind's current and initial positions agree.
        bind->setPosOffset(offset);
        bind->setInitialPositionOffset(offset);
    }
}

void QK_UIVideoPreview::stopAndDiscard(VexoComponent* video)
{
    if (!video)
        return;
    video->stop();
    video->discard();
}

} // namespace QAN
