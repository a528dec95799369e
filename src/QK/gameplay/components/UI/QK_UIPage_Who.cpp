#include "QK/gameplay/components/UI/QK_UIPage_Who.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIPage_Who, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_Who_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Who)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Who_Template)

ActorComponent* QK_UIPage_Who_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_Who();
}

void QK_UIPage_Who::resetData()
{
    m_gender.clear();
    m_ageBracket.clear();
}

} // namespace QAN
