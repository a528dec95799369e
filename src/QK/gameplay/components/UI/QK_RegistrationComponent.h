#pragma once

#include "core/strings/String8.h"
#include "core/strings/StringID.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

// Lets the game's flow find this actor by a tag without knowing the scene:
// a registration request of the tag on the module manager is answered at
// once, during its broadcast, with the tag, the user data and the actor; the
// actor's going is announced the same way.
class QK_RegistrationComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_RegistrationComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    ~QK_RegistrationComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override { return true; }
    // Listens for registration requests on the module manager.
    void onFinalizeLoad() override;
    // Announces the unregistration, then stops listening.
    void onStartDestroy() override;
    // Only an active component answers, and only requests of its tag.
    void onEvent(Event* event) override;

    StringID m_tag{StringID::Invalid};
    String8 m_userData;
    int m_active = 1;

private:
    void stopListening();

    bool m_listening = false;
};

class QK_RegistrationComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_RegistrationComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_RegistrationComponent::GetClassCRCStatic(); }
};

} // namespace QAN
