#include "QK/gameplay/components/UI/QK_UIHandCursorHelper.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIHandCursorHelper, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIHandCursorHelper_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIHandCursorHelper)
QAN_IMPLEMENT_SERIALIZE(QK_UIHandCursorHelper_Template)

ActorComponent* QK_UIHandCursorHelper_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIHandCursorHelper();
}

} // namespace QAN
