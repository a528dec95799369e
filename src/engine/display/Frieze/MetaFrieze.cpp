/*
 * Constructs meta-friezes, on the serialization heap or in memory the caller supplies, and
 * serializes them through the Pickable parent alone.
 */
#include "engine/display/Frieze/MetaFrieze.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

#include <new>

namespace QAN
{

MetaFrieze::MetaFrieze()
{
    // Set in the body because the field is inherited and the Pickable constructor has already run
    // by then.
    m_ObjectType = eMetaFrieze;
}

MetaFrieze::~MetaFrieze() = default;

void MetaFrieze::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

void MetaFrieze::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Pickable);
}

IRTTIObject* MetaFrieze::CreateNewObject() const
{
    return CreateNewObjectStatic();
}

IRTTIObject* MetaFrieze::CreateNewObjectStatic()
{
    return new (MemoryId::mId_Serialization) MetaFrieze();
}

IRTTIObject* MetaFrieze::CreatePlacementNewObjectStatic(char* where)
{
    // The caller keeps ownership of the memory, so such an object is ended by a destructor call,
    // not by delete.
    return where ? ::new (where) MetaFrieze() : nullptr;
}

} // namespace QAN
