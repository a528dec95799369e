#include "QK/gameplay/components/blockFlow/QK_BlockDescriptor.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_BlockDescriptor)

void QK_BlockDescriptor::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    if (!serializer->meetsConditionFlags(flags, CONDITION_FLAGS))
        return;
    QAN_SERIALIZE_MEMBER(m_songName);
    QAN_SERIALIZE_MEMBER(m_qkVersion);
    QAN_SERIALIZE_MEMBER(m_frstBeat);
    QAN_SERIALIZE_MEMBER(m_lastBeat);
    QAN_SERIALIZE_MEMBER(m_songSwitch);
    QAN_SERIALIZE_MEMBER(m_coachOffset);
    QAN_SERIALIZE_MEMBER(m_coachScale);
    QAN_SERIALIZE_MEMBER(m_danceStepName);
}

} // namespace QAN
