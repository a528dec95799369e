/*
 * Holds the catalogue's path patterns, keyed by StringID, and hands them out by text key.
 */
#include "QK/gameplay/components/SongDatabase/QK_SongDatabaseTemplate.h"

#include "QK/gameplay/components/SongDatabase/QK_SongDatabaseComponent.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_SongDatabaseTemplate, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_SongDatabaseTemplate)

void QK_SongDatabaseTemplate::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    QAN_SERIALIZE_MEMBER(m_pathCreationFormats);
}

ActorComponent* QK_SongDatabaseTemplate::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_SongDatabaseComponent();
}

u32 QK_SongDatabaseTemplate::getComponentClassCRC() const
{
    return QK_SongDatabaseComponent::GetClassCRCStatic();
}

const String8& QK_SongDatabaseTemplate::getPathCreationFormat(const char* key) const
{
    // Static because the method returns a reference: the fallback has to outlive the call.
    static const String8 s_empty;
    auto it = m_pathCreationFormats.find(StringID(key));
    // A found pattern is returned by reference into the map, so it is valid only while its entry
    // and this template exist.
    return it != m_pathCreationFormats.end() ? it->second : s_empty;
}

} // namespace QAN
