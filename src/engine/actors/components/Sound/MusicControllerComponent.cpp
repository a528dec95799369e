#include "engine/actors/components/Sound/MusicControllerComponent.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/events/EngineEvents.h"
#include "engine/sound/SoundManager.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(MusicControllerComponent, mId_Serialization)

MusicControllerComponent::MusicControllerComponent() = default;

MusicControllerComponent::~MusicControllerComponent()
{
    if (m_actor)
        m_actor->unregisterEvent(EventSetFloatInput::GetClassCRCStatic(), this);
}

void MusicControllerComponent::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

void MusicControllerComponent::onActorLoaded(HotReloadType)
{
    if (const auto* tpl = static_cast<const MusicControllerComponent_Template*>(m_template))
    {
        m_musicVolume = tpl->m_musicVolume;
        m_metronomeType = tpl->m_metronomeType;
        buildInputList(tpl->m_inputList, m_inputList);
    }
    if (m_actor)
        m_actor->registerEvent(EventSetFloatInput::GetClassCRCStatic(), this);
}

void MusicControllerComponent::onEvent(Event* event)
{
    m_inputUpdated = 0;
    auto* input = DynamicCast<EventSetFloatInput>(event);
    if (!input)
        return;
    for (Input& value : m_inputList)
    {
        if (value.m_id == input->m_inputName)
        {
            value.f32Value = input->m_inputValue;
            value.m_type = InputType_F32;
            break;
        }
    }
    // Also for a name it does not have: the next update re-applies the
    // volume from the values as they stand.
    m_inputUpdated = 1;
}

void MusicControllerComponent::Update(f32 dt)
{
    if (!m_inputUpdated || !m_musicVolume.m_input.isValid())
        return;
    // The controller keeps no volume of its own to add a rate to, so it
    // passes 0 with the frame time; 0 dB when the list lacks the input.
    const f32 value = m_musicVolume.getValue(0.0f, dt, m_inputList);
    if (SoundManager* sound = SoundManager::getptr())
        sound->setMetronomeDecibelVolume(m_metronomeType, value);
    m_inputUpdated = 0;
}

QAN_IMPLEMENT_SERIALIZE(MusicControllerComponent_Template)
QAN_IMPLEMENT_CREATION(MusicControllerComponent_Template, mId_Serialization)

void MusicControllerComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    QAN_SERIALIZE_OBJECT(m_musicVolume);
    QAN_SERIALIZE_MEMBER(m_metronomeType);
    QAN_SERIALIZE_CONTAINER(m_inputList);
}

ActorComponent* MusicControllerComponent_Template::createComponent() const
{
    return new (MemoryId::mId_Serialization) MusicControllerComponent();
}

} // namespace QAN
