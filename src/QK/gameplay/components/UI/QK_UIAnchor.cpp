/*
 * Loads the place id of a menu anchor and keeps it within EAnchorID; the associated actor is not
 * serialized.
 */
#include "QK/gameplay/components/UI/QK_UIAnchor.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIAnchor, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIAnchor_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIAnchor)
QAN_IMPLEMENT_SERIALIZE(QK_UIAnchor_Template)

void QK_UIAnchor::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
    QAN_SERIALIZE_MEMBER(m_anchorID);
    // Checked only on reading: 46 passes, -1 and 47 are rejected. The id then falls back to 0, so
    // it stays in range even after a failed load.
    if (serializer->isReading() && (m_anchorID < 0 || m_anchorID >= UI_ANCHOR_COUNT))
    {
        serializer->rejectValue("menu anchor id outside 0..46");
        m_anchorID = UI_ANCHOR_CVF_FARLEFT;
    }
}

ActorComponent* QK_UIAnchor_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIAnchor();
}

} // namespace QAN
