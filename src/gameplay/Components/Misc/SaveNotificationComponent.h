#pragma once

#include "core/Types.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

// The notice shown while the game saves. The game manager shows and hides
// it; showing sends its actor one EventShow and, when the notice is
// registered, opens the saving menu as well.
class SaveNotificationComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(SaveNotificationComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    // The saving menu's id.
    static constexpr u32 SaveMenuId = 0x3F936298u;
    // The start time kept when the clock reads no time yet.
    static constexpr f64 ShownWithoutClock = 1e-9;

    ~SaveNotificationComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void onActorLoaded(HotReloadType hotReload) override;
    // The notice starts hidden, and is the game manager's save notice
    // unless the game manager already has one.
    void onFinalizeLoad() override;

    // While hidden.
    bool canShowNotification() const { return m_timeStarted == 0.0; }
    // The first show fades the notice in; every show restarts its time.
    void show();
    // Nothing while hidden.
    void hide();
    // Shown for at least `seconds` of the system clock.
    bool shownFor(f64 seconds) const;

    // System time the notice was shown at; 0.0 while hidden.
    f64 m_timeStarted = 0.0;
    int m_isRegistered = 0;
};

class SaveNotificationComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(SaveNotificationComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    ~SaveNotificationComponent_Template() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return SaveNotificationComponent::GetClassCRCStatic(); }

    // The notice opens the saving menu too.
    bbool m_isRegistered = 0;
};

} // namespace QAN
