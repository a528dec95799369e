/*
 * Reads and writes one block of the timeline and, on a template read, normalises its model name so
 * that the owning template can sort blocks by kind.
 */
#include "QK/gameplay/Managers/Timeline/TimelineBlock.h"

#include "QK/gameplay/Managers/Timeline/BlockParameter.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(TimelineBlock)

void TimelineBlock::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    if (serializer->meetsConditionFlags(flags, TimelineSerialize::FieldMask))
    {
        QAN_SERIALIZE_MEMBER(m_idTml);
        QAN_SERIALIZE_MEMBER(m_startPosition);
        QAN_SERIALIZE_MEMBER(m_endPosition);
        QAN_SERIALIZE_MEMBER(m_layerID);
        QAN_SERIALIZE_MEMBER(m_modelName);
        QAN_SERIALIZE_MEMBER(m_color);
        QAN_SERIALIZE_CONTAINER_WITH_FACTORY(m_parameterArray, &BlockParameterFactory::m_blockParameterFactory);
    }
    serializer->closeCondition();
    // A writer keeps the author's spelling in memory.
    if (serializer->isReading() && (flags & CSerializerObject::Flags_Template) &&
        !(serializer->m_properties & CSerializerObject::Property_NoPostLoad))
        onLoad();
}

// GoldMoveCascade becomes goldmovecascade, the spelling QK_Timeline_Template::onBlocksUpdated
// compares with. This has to happen before that call, or a block with capitals in its name would
// land in neither view.
void TimelineBlock::onLoad()
{
    m_modelName.toLower();
}

} // namespace QAN
