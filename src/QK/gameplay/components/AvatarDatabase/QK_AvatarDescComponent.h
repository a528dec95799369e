#pragma once

#include "QK/gameplay/components/AvatarDatabase/QK_AvatarDescTemplate.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

// An avatar's descriptor on its actor: it files the avatar with the avatar
// database once the actor has loaded and withdraws it when the actor goes.
class QK_AvatarDescComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_AvatarDescComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void onEvent(Event*) override {}
    void onFinalizeLoad() override { registerToDatabase(); }
    void onStartDestroy() override { unregisterFromDatabase(); }

    // Once: the component counts as registered whatever the database
    // answered, so a refused descriptor later withdraws to no effect.
    void registerToDatabase();
    void unregisterFromDatabase();

    const QK_AvatarDescTemplate* getTemplate() const
    {
        return static_cast<const QK_AvatarDescTemplate*>(ActorComponent::getTemplate());
    }

    int m_registered = 0;
};

} // namespace QAN
