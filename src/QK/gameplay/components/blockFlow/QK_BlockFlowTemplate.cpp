/*
 * Loads a song's list of blocks and finds the one that covers a beat. Each element pairs a base
 * block with its alternatives, and only the base block's beats count in the search. The template
 * also creates the matching component.
 */
#include "QK/gameplay/components/blockFlow/QK_BlockFlowTemplate.h"

#include "QK/gameplay/components/blockFlow/QK_BlockFlowComponent.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_BlockFlowTemplate, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_BlockFlowTemplate)

void QK_BlockFlowTemplate::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    // The parent's data comes before this test, so it is handled even when the block data is
    // skipped.
    if (!serializer->meetsConditionFlags(flags, QK_BlockDescriptor::CONDITION_FLAGS))
        return;
    QAN_SERIALIZE_MEMBER(m_isMashUp);
    QAN_SERIALIZE_MEMBER(m_isPartyMaster);
    QAN_SERIALIZE_CONTAINER(m_blockVector);
}

int QK_BlockFlowTemplate::getBlockReplacementsIndex(int beat) const
{
    for (u32 i = 0; i < m_blockVector.size(); ++i)
    {
        const QK_BlockDescriptor& block = m_blockVector[i].m_baseBlock;
        // With blocks 0 to 32 and 32 to 64, beat 32 belongs to the second alone.
        if (block.m_frstBeat <= beat && beat < block.m_lastBeat)
            return int(i);
    }
    return -1;
}

ActorComponent* QK_BlockFlowTemplate::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_BlockFlowComponent();
}

u32 QK_BlockFlowTemplate::getComponentClassCRC() const
{
    return QK_BlockFlowComponent::GetClassCRCStatic();
}

} // namespace QAN
