/*
 * Serializes the world recap page as the base page's data followed by the recap tuning it
 * inherits, and creates the page from its template.
 */
#include "QK/gameplay/components/UI/QK_UIPage_GVX_RecapWorld.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIPage_GVX_RecapWorld)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_GVX_RecapWorld_Template)
QAN_IMPLEMENT_CREATION(QK_UIPage_GVX_RecapWorld, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_GVX_RecapWorld_Template, mId_Serialization)

ActorComponent* QK_UIPage_GVX_RecapWorld_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_GVX_RecapWorld();
}

void QK_UIPage_GVX_RecapWorld::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIPage);
    // The tuning is handled when the flags meet 0xC3. closeCondition stays outside the test
    // because it runs in both cases.
    if (serializer->meetsConditionFlags(flags, 0xC3))
        serializeRecapWorld(serializer, flags);
    serializer->closeCondition();
}

} // namespace QAN
