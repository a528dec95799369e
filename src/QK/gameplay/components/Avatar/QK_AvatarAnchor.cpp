/*
 * Keeps a cached position for an avatar's place in a widget and passes on the angle and scale of
 * the actor it sits on. Update refreshes the cache, while angle and scale are read from the actor
 * at each call. Callers holding a widget group reach the anchor through its flagged element.
 */
#include "QK/gameplay/components/Avatar/QK_AvatarAnchor.h"

#include "QK/gameplay/Managers/QK_AvatarManager.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_AvatarAnchor, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_AvatarAnchor_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_AvatarAnchor)
QAN_IMPLEMENT_SERIALIZE(QK_AvatarAnchor_Template)

void QK_AvatarAnchor::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(GraphicComponent);
}

void QK_AvatarAnchor::Update(f32 dt)
{
    GraphicComponent::Update(dt);
    const Actor* actor = GetActor();
    if (!actor)
        return;
    // Without an actor the last position stays. One given through setCurrentPos lasts only until
    // the next Update that finds an actor.
    m_currentPos = actor->getPos();
    // The avatar is drawn with the widget's other elements: its depth is
    // the one they sort by.
    m_currentPos.m_z = compute2DDepth(actor);
}

QK_AvatarAnchor* QK_AvatarAnchor::ofWidget(const QK_UIWidgetGroup* group)
{
    if (!group)
        return nullptr;
    Actor* element = group->getElementByFlag(QK_AvatarManager::s_strAvatarFlag);
    // Null covers both a group without the flagged element and an element that has no anchor
    // component.
    return element ? element->GetComponent<QK_AvatarAnchor>() : nullptr;
}

f32 QK_AvatarAnchor::getAngle() const
{
    const Actor* actor = GetActor();
    return actor ? actor->getAngle() : 0.0f;
}

Vec2d QK_AvatarAnchor::getScale() const
{
    const Actor* actor = GetActor();
    return actor ? actor->getScale() : Vec2d(1.0f, 1.0f);
}

void QK_AvatarAnchor_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(GraphicComponent_Template);
}

ActorComponent* QK_AvatarAnchor_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_AvatarAnchor();
}

} // namespace QAN
