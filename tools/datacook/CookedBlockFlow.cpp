#include "CookedBlockFlow.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QANTools
{

QAN_IMPLEMENT_SERIALIZE(CookedBlockFlow::Block)

void CookedBlockFlow::Block::SerializeImpl(QAN::CSerializerObject* serializer, u32 flags)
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

QAN_IMPLEMENT_SERIALIZE(CookedBlockFlow::Replacements)

void CookedBlockFlow::Replacements::SerializeImpl(QAN::CSerializerObject* serializer, u32 flags)
{
    if (!serializer->meetsConditionFlags(flags, CONDITION_FLAGS))
        return;
    QAN_SERIALIZE_OBJECT(m_baseBlock);
    QAN_SERIALIZE_CONTAINER(m_altBlocks);
}

QAN_IMPLEMENT_CREATION(CookedBlockFlow, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(CookedBlockFlow)

void CookedBlockFlow::SerializeImpl(QAN::CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QAN::ActorComponent_Template);
    if (!serializer->meetsConditionFlags(flags, CONDITION_FLAGS))
        return;
    QAN_SERIALIZE_MEMBER(m_isMashUp);
    QAN_SERIALIZE_MEMBER(m_isPartyMaster);
    QAN_SERIALIZE_CONTAINER(m_blockVector);
}

} // namespace QANTools
