#include "QK/gameplay/components/UI/QK_UIArrowCursorHelper.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIArrowCursorHelper, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIArrowCursorHelper_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIArrowCursorHelper)
QAN_IMPLEMENT_SERIALIZE(QK_UIArrowCursorHelper_Template)

ActorComponent* QK_UIArrowCursorHelper_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIArrowCursorHelper();
}

} // namespace QAN
