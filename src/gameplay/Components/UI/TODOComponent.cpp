/*
 * On actor load, finds the actor's TextBoxComponent and clears its localisation id; nothing
 * happens afterwards. The template's part is to create the component.
 */
#include "gameplay/Components/UI/TODOComponent.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/strings/LocalisationId.h"
#include "engine/actors/Actor.h"
#include "gameplay/Components/UI/TextBoxComponent.h"

#include <new>

namespace QAN
{

TODOComponent::~TODOComponent() = default;
QAN_IMPLEMENT_SERIALIZE(TODOComponent)
QAN_IMPLEMENT_CREATION(TODOComponent, mId_Serialization)

void TODOComponent::onActorLoaded(HotReloadType /*hotReload*/)
{
    m_textBoxComponent = m_actor ? m_actor->GetComponent<TextBoxComponent>() : nullptr;
    // An actor without a text box is accepted. The pointer is looked up again on each load, so it
    // follows a reload that changes the components.
    if (m_textBoxComponent)
        m_textBoxComponent->setLoc(LocalisationId::Invalid);
}

TODOComponent_Template::~TODOComponent_Template() = default;
QAN_IMPLEMENT_SERIALIZE(TODOComponent_Template)
QAN_IMPLEMENT_CREATION(TODOComponent_Template, mId_Serialization)

ActorComponent* TODOComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) TODOComponent();
}

} // namespace QAN
