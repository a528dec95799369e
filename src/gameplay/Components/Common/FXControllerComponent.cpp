#include "gameplay/Components/Common/FXControllerComponent.h"

#include "core/memory/Memory.h"
#include "core/object/ClassCRC.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(FXControllerComponent_Template)
QAN_IMPLEMENT_CREATION(FXControllerComponent_Template, mId_Serialization)

void FXControllerComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    QAN_SERIALIZE_CONTAINER(m_feedbackTags);
}

u32 FXControllerComponent_Template::getComponentClassCRC() const
{
    return classCRC("FXControllerComponent");
}

} // namespace QAN
