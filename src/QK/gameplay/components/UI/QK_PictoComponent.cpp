/*
 * Registers the pictogram component and its template for creation and serialization, and lets the
 * template build the component, which adds no state to ActorComponent.
 */
#include "QK/gameplay/components/UI/QK_PictoComponent.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_PictoComponent, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_PictoComponent_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_PictoComponent)
QAN_IMPLEMENT_SERIALIZE(QK_PictoComponent_Template)

ActorComponent* QK_PictoComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_PictoComponent();
}

} // namespace QAN
