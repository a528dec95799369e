/*
 * Serializes the feedback tags of the template and creates the component that belongs to it.
 */
#include "gameplay/Components/Common/FXControllerComponent.h"

#include "core/memory/Memory.h"

#include <new>
#include "core/object/ClassCRC.h"
#include "core/serializer/CSerializerObject.h"
#include "gameplay/Components/FX/FXControllerComponent.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(FXControllerComponent_Template)
QAN_IMPLEMENT_CREATION(FXControllerComponent_Template, mId_Serialization)

void FXControllerComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    QAN_SERIALIZE_CONTAINER(m_feedbackTags);
}

ActorComponent* FXControllerComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) FXControllerComponent();
}

u32 FXControllerComponent_Template::getComponentClassCRC() const
{
    // Computed from the class name as text, so it has to be changed together with the class that
    // createComponent instantiates.
    return classCRC("FXControllerComponent");
}

} // namespace QAN
