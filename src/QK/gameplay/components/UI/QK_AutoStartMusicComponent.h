#pragma once

#include "core/Types.h"
#include "engine/actors/components/Sound/MusicComponent.h"

namespace QAN
{

class Event;

// A music component that, each time it becomes active, waits its template's
// delay and then broadcasts a copy of its template's event once: menu scenes
// start their music a moment after they appear.
class QK_AutoStartMusicComponent : public MusicComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_AutoStartMusicComponent, MusicComponent)
    QAN_DECLARE_CREATION()

public:
    ~QK_AutoStartMusicComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    // Counts only while an event waits to go.
    void Update(f32 dt) override;
    // Restarts the wait with a fresh copy of the template's event.
    void onBecomeActive() override;

    Event* m_autoStartEvent = nullptr; // owned: this activation's copy
    f32 m_currentTime = 0.0f;
    int m_eventSent = 0;
};

class QK_AutoStartMusicComponent_Template : public MusicComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_AutoStartMusicComponent_Template, MusicComponent_Template)
    QAN_DECLARE_CREATION()

public:
    ~QK_AutoStartMusicComponent_Template() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    // The music's fields, the event (through the game's event factory), the delay.
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_AutoStartMusicComponent::GetClassCRCStatic(); }
    f32 getStartDelay() const { return m_startDelay; }

    Event* m_autoStartEvent = nullptr; // owned; null: nothing to send
    f32 m_startDelay = 0.0f;           // seconds
};

} // namespace QAN
