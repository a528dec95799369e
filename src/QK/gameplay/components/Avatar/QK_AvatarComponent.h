#pragma once

#include "QK/gameplay/QK_PlayerId.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

class QK_AvatarAnchor;

// Put on a widget group's actor: shows the avatar of one player on the
// group's element flagged "Avatar", registering that element's anchor with
// the avatar manager once the group's elements are ready (and again after
// the actor was inactive).
class QK_AvatarComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_AvatarComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    QK_AvatarComponent() = default;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override { return true; }
    bool needsDraw2D() const override { return true; }
    void Update(f32 dt) override;
    void onBecomeInactive() override;

    QK_PlayerId m_playerId = PLAYER_NONE;
    int m_isInitialised = 0;
    u32 m_maskId = 0xFFFFFFFFu;
    int m_isPermanent = 1;
    QK_AvatarAnchor* m_anchor = nullptr;
};

class QK_AvatarComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_AvatarComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_AvatarComponent::GetClassCRCStatic(); }
};

} // namespace QAN
