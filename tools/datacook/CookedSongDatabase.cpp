#include "CookedSongDatabase.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/SerializerMacros.h"

namespace QANTools
{

QAN_IMPLEMENT_CREATION(CookedSongDatabase, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(CookedSongDatabase)

void CookedSongDatabase::SerializeImpl(QAN::CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QAN::ActorComponent_Template);
    QAN_SERIALIZE_MEMBER(m_pathCreationFormats);
}

} // namespace QANTools
