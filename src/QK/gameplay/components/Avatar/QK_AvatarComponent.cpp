/*
 * Connects a player's avatar to the anchor inside a widget group, trying at each Update until the
 * manager and the anchor are there. m_isInitialised stops further attempts and m_anchor remembers
 * the anchor found. Becoming inactive clears the flag but keeps the pointer, so the next Update
 * registers the same anchor without searching again.
 */
#include "QK/gameplay/components/Avatar/QK_AvatarComponent.h"

#include "QK/gameplay/Managers/QK_AvatarManager.h"
#include "QK/gameplay/components/Avatar/QK_AvatarAnchor.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_AvatarComponent, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_AvatarComponent_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_AvatarComponent)
QAN_IMPLEMENT_SERIALIZE(QK_AvatarComponent_Template)

void QK_AvatarComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
    // Player and mask travel as s32 copies, written back only when reading. The default mask
    // 0xFFFFFFFF goes out as -1 and comes back as 0xFFFFFFFF.
    s32 player = s32(m_playerId);
    QAN_SERIALIZE_MEMBER(player);
    s32 mask = s32(m_maskId);
    QAN_SERIALIZE_MEMBER(mask);
    QAN_SERIALIZE_MEMBER(m_isPermanent);
    if (serializer->isReading())
    {
        m_playerId = QK_PlayerId(player);
        m_maskId = u32(mask);
    }
}

void QK_AvatarComponent::Update(f32 dt)
{
    ActorComponent::Update(dt);
    if (m_isInitialised)
        return;
    QK_AvatarManager* avatars = QK_AvatarManager::getptr();
    if (!avatars)
        return;
    if (!m_anchor)
    {
        const Actor* actor = GetActor();
        const QK_UIWidgetGroup* group = actor ? actor->GetComponent<QK_UIWidgetGroup>() : nullptr;
        // Returning with m_isInitialised still 0 makes the next Update try again, so elements that
        // load late are picked up.
        if (!group || !group->areElementsReady())
            return;
        QK_AvatarAnchor* anchor = QK_AvatarAnchor::ofWidget(group);
        if (!anchor)
            return;
        // Copied only when the anchor is first found; later changes to these fields do not reach
        // it.
        anchor->setIsPermanent(m_isPermanent);
        anchor->setViewMask(m_maskId);
        m_anchor = anchor;
    }
    // A known anchor (the actor was inactive meanwhile) is registered again
    // as it is.
    avatars->registerAnchor(m_playerId, m_anchor);
    m_isInitialised = 1;
}

void QK_AvatarComponent::onBecomeInactive()
{
    ActorComponent::onBecomeInactive();
    m_isInitialised = 0;
    if (m_anchor)
        if (QK_AvatarManager* avatars = QK_AvatarManager::getptr())
            avatars->unregisterAnchor(m_anchor);
}

ActorComponent* QK_AvatarComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_AvatarComponent();
}

} // namespace QAN
