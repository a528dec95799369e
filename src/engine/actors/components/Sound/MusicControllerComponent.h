#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "engine/actors/ActorComponent.h"
#include "engine/blendTree/InputCriterias.h"

namespace QAN
{

// Drives the music volume of one metronome from a named input of its actor:
// input events update its input values, and the next update maps them to
// decibels once.
class MusicControllerComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MusicControllerComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    MusicControllerComponent();
    ~MusicControllerComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override { return true; }
    void Update(f32 dt) override;
    void onActorLoaded(HotReloadType hotReload) override;
    void onEvent(Event* event) override;

    const vector<Input>& getInputList() const { return m_inputList; }
    bool isInputUpdated() const { return m_inputUpdated != 0; }

private:
    ProceduralInputData m_musicVolume;
    u32 m_metronomeType = 0xFFFFFFFFu;
    vector<Input> m_inputList;
    int m_inputUpdated = 0;
};

// The controller's cooked data: the input-to-decibel mapping, the metronome
// whose music it drives, and the inputs it offers, in that order.
class MusicControllerComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MusicControllerComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return MusicControllerComponent::GetClassCRCStatic(); }

    ProceduralInputData m_musicVolume;
    u32 m_metronomeType = 0xFFFFFFFFu;
    vector<InputDesc> m_inputList;
};

} // namespace QAN
