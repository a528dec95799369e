#pragma once

#include "QK/gameplay/components/blockFlow/QK_BlockReplacements.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

// The cooked blocks of a mash-up or party-master song.
class QK_BlockFlowTemplate : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_BlockFlowTemplate, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override;

    // Element `i`, null past the last.
    const QK_BlockReplacements* getBlockReplacements(u32 i) const
    {
        return i < m_blockVector.size() ? &m_blockVector[i] : nullptr;
    }
    // The first element whose base block covers the beat (its end beat
    // excluded), or -1.
    int getBlockReplacementsIndex(int beat) const;
    u32 getBlockReplacementsCount() const { return m_blockVector.size(); }

    int m_isMashUp = 0;
    int m_isPartyMaster = 0;
    vector<QK_BlockReplacements> m_blockVector;
};

} // namespace QAN
