/*
 * Changes the anchor of the targets' material graphics for the length of the clip. onEnter records
 * anchor, position and initial position for each target, update applies the clip's anchor through
 * setValue, and onExit puts back the anchor and the initial position. reinit restores the
 * position, which is why that record outlives the exit. An actor without a material graphic is
 * passed over throughout.
 */
#include "engine/tapes/clipplayers/PivotClipPlayer.h"

#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/MaterialGraphicComponent.h"
#include "engine/tapes/clips/PivotClip.h"
#include "engine/tapes/curvehelper/CurveKeyValue.h"

namespace QAN
{

QAN_IMPLEMENT_ACTING_CLIP_PLAYER(PivotClipPlayer)

void PivotClipPlayer::onEnter()
{
    for (Actor* actor : updateActorArray())
    {
        const MaterialGraphicComponent* graphic = actor->GetComponent<MaterialGraphicComponent>();
        if (!graphic)
            continue;
        const ActorRef ref(actor->getRef());
        // insertIfAbsent keeps the earliest record, so entering twice without an exit does not
        // replace the real anchor with the one the clip has set.
        m_savedAnchors.insertIfAbsent(ref, graphic->m_anchor);
        m_savedActorsPos.insertIfAbsent(ref, actor->getPos());
        m_savedActorsInitialPos.insertIfAbsent(ref, actor->getLocalInitialPos());
    }
}

void PivotClipPlayer::update(f64 localTime)
{
    // The seek evaluation updates players whose clip ended without entering
    // them: nothing was saved then, so nothing may move.
    if (!m_alive)
        return;
    const PivotClip* clip = DynamicCast<PivotClip>(m_clip);
    if (!clip)
        return;
    FrameValue2 value;
    value.set(localTime, clip->m_pivot_curve_x, clip->m_pivot_curve_y);
    setValue(clip->m_selectedAnchor, value);
}

// The evaluated value matters only for the custom anchor; for the other anchors just the selection
// is applied, and none leaves the targets untouched.
void PivotClipPlayer::setValue(s32 anchor, const FrameValue2& value)
{
    if (anchor == MaterialGraphicComponent::TEXTURE_ANCHOR_NONE)
        return;
    const Vec2d zero(0.0f, 0.0f);
    for (Actor* actor : updateActorArray())
    {
        MaterialGraphicComponent* graphic = actor->GetComponent<MaterialGraphicComponent>();
        if (!graphic)
            continue;
        if (anchor == MaterialGraphicComponent::TEXTURE_ANCHOR_CUSTOM)
            graphic->m_customAnchor = value.getActiveValue(graphic->m_customAnchor, zero);
        graphic->m_anchor = MaterialGraphicComponent::TEXTURE_ANCHOR(anchor);
        // Comes after both anchor fields are written, so that the matrices are refreshed with the
        // new anchor.
        graphic->update3DAnd2DMatrix();
    }
}

void PivotClipPlayer::onExit()
{
    for (Actor* actor : updateActorArray())
    {
        MaterialGraphicComponent* graphic = actor->GetComponent<MaterialGraphicComponent>();
        if (!graphic)
            continue;
        const ActorRef ref(actor->getRef());
        const s32* anchor = m_savedAnchors.find(ref);
        // A target that onEnter did not record, such as one that joined later, has nothing to go
        // back to.
        if (!anchor)
            continue;
        graphic->m_anchor = MaterialGraphicComponent::TEXTURE_ANCHOR(*anchor);
        graphic->update3DAnd2DMatrix();
        if (const Vec3d* initial = m_savedActorsInitialPos.find(ref))
            actor->setLocalInitialPos(*initial);
    }
    // Only the anchors are dropped, so the next entry records them afresh. The two position
    // records stay: an actor first entered at x 1 and entered again at x 5 is still put back to 1
    // by reinit.
    m_savedAnchors.clear();
}

void PivotClipPlayer::reinit()
{
    ClipPlayerWithActor::reinit();
    if (m_savedActorsPos.empty())
        return;
    for (Actor* actor : updateActorArray())
    {
        if (!actor->GetComponent<MaterialGraphicComponent>())
            continue;
        if (const Vec3d* pos = m_savedActorsPos.find(ActorRef(actor->getRef())))
            actor->setBoundWorldPos(*pos);
    }
}

} // namespace QAN
