#include "engine/display/Frieze/Frieze.h"

#include "core/memory/Memory.h"

#include <new>

namespace QAN
{

Frise::Frise()
{
    m_ObjectType = eFrise;
}

Frise::~Frise() = default;

void Frise::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

void Frise::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Pickable);
}

IRTTIObject* Frise::CreateNewObject() const
{
    return CreateNewObjectStatic();
}

IRTTIObject* Frise::CreateNewObjectStatic()
{
    return new (MemoryId::mId_Serialization) Frise();
}

IRTTIObject* Frise::CreatePlacementNewObjectStatic(char* where)
{
    return where ? ::new (where) Frise() : nullptr;
}

void Frise::preLoadChekpointData()
{
    resetTransformationToInitial();
}

void Frise::checkConnectionsDataCooked(const vector<Frise*>& /*friezes*/) {}

} // namespace QAN
