/*
 * Serializes a base block followed by its alternatives, under the same condition flags as the
 * descriptors themselves, so both levels are skipped together.
 */
#include "QK/gameplay/components/blockFlow/QK_BlockReplacements.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_BlockReplacements)

void QK_BlockReplacements::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    if (!serializer->meetsConditionFlags(flags, QK_BlockDescriptor::CONDITION_FLAGS))
        return;
    QAN_SERIALIZE_OBJECT(m_baseBlock);
    QAN_SERIALIZE_CONTAINER(m_altBlocks);
}

} // namespace QAN
