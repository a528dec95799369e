/*
 * Keeps a list of placed objects aligned with the owning actor. addChild fills the list at run
 * time, since serialization carries just the active switch. Each Update asks the owner by event
 * for a position and angle, composes them with the child's relative transform and writes the
 * result to the child. Loading asks the owner's animation to stay synchronised, so the answers for
 * bones are current.
 */
#include "gameplay/Components/Common/MoveChildrenComponent.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/SerializerMacros.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/animLightComponent.h"
#include "gameplay/Events/GameplayEvents.h"

#include <new>

namespace QAN
{

MoveChildrenComponent::~MoveChildrenComponent() = default;
QAN_IMPLEMENT_SERIALIZE(MoveChildrenComponent)
QAN_IMPLEMENT_CREATION(MoveChildrenComponent, mId_GameplayTemplate)

void MoveChildrenComponent::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_isActive);
}

bool MoveChildrenComponent::isActive() const
{
    const auto* t = DynamicCast<MoveChildrenComponent_Template>(m_template);
    // A missing template counts as off, which leaves the decision to the instance's switch.
    return m_isActive || (t && t->m_isActive);
}

void MoveChildrenComponent::addChild(const ObjectRef& child, const StringID& parentBone, const Transform3d& relative)
{
    m_children.push_back(ChildInfo{child, parentBone, relative});
}

void MoveChildrenComponent::onActorLoaded(HotReloadType /*hotReload*/)
{
    // Bones must be current when the children ask for them.
    if (isActive() && m_actor)
        if (auto* anim = m_actor->GetComponent<AnimLightComponent>())
            anim->m_forceSynchro = 1;
}

void MoveChildrenComponent::Update(f32 /*dt*/)
{
    if (m_children.empty() || !m_actor)
        return;
    for (const ChildInfo& info : m_children)
    {
        // Looked up again each frame; an entry that gives no Pickable now is skipped but stays in
        // the list.
        auto* child = DynamicCast<Pickable>(info.m_pickRef.getObject());
        if (!child)
            continue;
        // A fresh query per child keeps one child's bone and answer from reaching the next.
        EventQueryPosition query;
        query.setBoneId(info.m_parentBone);
        m_actor->broadcastEvent(&query);
        // The owner's scale and flip, whoever answered.
        const Transform3d parent(query.m_pos, query.m_angle, m_actor->getScale(), m_actor->getIsFlipped() != 0);
        // The parent goes on the left because the stored transform is expressed in its space.
        const Transform3d world = parent * info.m_transform;
        child->setPos(world.getPos());
        child->setAngle(world.getAngle());
        child->setScale(world.getScale());
    }
}

MoveChildrenComponent_Template::~MoveChildrenComponent_Template() = default;
QAN_IMPLEMENT_SERIALIZE(MoveChildrenComponent_Template)
QAN_IMPLEMENT_CREATION(MoveChildrenComponent_Template, mId_Serialization)

void MoveChildrenComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    QAN_SERIALIZE_MEMBER(m_isActive);
}

ActorComponent* MoveChildrenComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) MoveChildrenComponent();
}

} // namespace QAN
