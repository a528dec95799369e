/*
 * Carries bound actors along with the bones of the owner's animation. The animation component is
 * looked up when resources load, bindActor appends records, and Update applies each record in list
 * order while a sub-animation plays. A record whose actor or bone cannot be found is dropped for
 * good, so the actor must be bound again to follow anew. Destruction unbinds the actors still
 * listed.
 */
#include "QK/gameplay/components/UI/QK_UIBind2DActorOnBone.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/animLightComponent.h"
#include "engine/animation/AnimBoneDyn.h"
#include "gameplay/AI/Utils/AIUtils.h"
#include "gameplay/Events/GameplayEvents.h"

#include <cmath>
#include <numbers>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIBind2DActorOnBone, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIBind2DActorOnBone_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIBind2DActorOnBone)
QAN_IMPLEMENT_SERIALIZE(QK_UIBind2DActorOnBone_Template)

void QK_UIBind2DActorOnBone::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
}

void QK_UIBind2DActorOnBone::onResourceLoaded()
{
    ActorComponent::onResourceLoaded();
    // May be null, in which case Update leaves every binding untouched.
    m_animComponent = GetActor() ? GetActor()->GetComponent<AnimLightComponent>() : nullptr;
}

void QK_UIBind2DActorOnBone::bindActor(const ActorRef& actor, u32 boneIndex, f32 combineScale, const Vec3d& posOffset)
{
    // Duplicates are not looked for: with two records for one actor, the later one is applied last
    // and wins.
    strBind2DActorOnBone& record = m_bindedActorList.emplace_back();
    record.m_actorRef = actor;
    record.m_boneIndex = boneIndex;
    record.m_actorCombineScale = combineScale;
    record.m_actorPosOffset = posOffset;
}

void QK_UIBind2DActorOnBone::Update(f32 dt)
{
    ActorComponent::Update(dt);
    const Actor* owner = GetActor();
    // Bones are only meaningful while the animation plays.
    if (!owner || !m_animComponent || !m_animComponent->isLoaded() || m_animComponent->getNumPlayingSubAnims() == 0)
        return;
    const f32 pi = std::numbers::pi_v<f32>;
    // Bones point along their length; bound actors stand upright on them.
    const f32 turn = owner->getIsFlipped() ? pi + pi / 2.0f : -pi / 2.0f;
    // The index advances only after a record is applied, because a removal puts another record in
    // the same slot.
    for (u32 i = 0; i < m_bindedActorList.size();)
    {
        const strBind2DActorOnBone& record = m_bindedActorList[i];
        Actor* bound = record.m_actorRef.getActor();
        // The count test comes first, so the default index 0xFFFFFFFF ends in a null bone and not
        // in a read outside the skeleton.
        const AnimBoneDyn* bone = record.m_boneIndex < m_animComponent->getBoneCount()
                                          ? m_animComponent->getBone(record.m_boneIndex)
                                          : nullptr;
        if (!bound || !bone)
        {
            // The record reference is dead after this, hence the immediate continue.
            m_bindedActorList.removeAt(i);
            continue;
        }
        const Vec2d b = AnimLightComponent::boneTo2DOffset(bone->m_Pos, owner->getScale());
        // With an unflipped owner at angle 0 and a bone axis of (0, 1), atan2 gives pi/2 and the
        // turn takes it back to 0: the actor stands upright.
        bound->setAngle(owner->getAngle() + std::atan2(bone->m_XAxe.m_y, bone->m_XAxe.m_x) + turn);
        bound->setPos(owner->getPos() + Vec3d(b.m_x, b.m_y, 1.0f) + record.m_actorPosOffset);
        bound->setScale(bone->m_Scale * record.m_actorCombineScale);
        // Alpha is sent as an event, so it reaches the actor's components instead of being set on
        // one of them.
        EventShow show(bone->m_Alpha);
        bound->broadcastEvent(&show);
        ++i;
    }
}

void QK_UIBind2DActorOnBone::onStartDestroy()
{
    // Done before the parent's destroy step, and only for references still valid.
    if (Actor* owner = GetActor())
        for (const strBind2DActorOnBone& record : m_bindedActorList)
            if (record.m_actorRef.isValid())
                AIUtils::unbindChild(owner, record.m_actorRef);
    ActorComponent::onStartDestroy();
}

ActorComponent* QK_UIBind2DActorOnBone_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIBind2DActorOnBone();
}

} // namespace QAN
