/*
 * Serialises one catalogue song, its name, cover path and excluded modes, and joins name and cover
 * path with a dot as its object name.
 */
#include "QK/gameplay/SceneConfigs/CoverflowSong.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(CoverflowSong)

void CoverflowSong::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_name);
    QAN_SERIALIZE_MEMBER(m_coverPath);
    QAN_SERIALIZE_MEMBER(m_excludedModes);
}

String8 CoverflowSong::getObjectName() const
{
    String8 name;
    name.setTextFormat("%s.%s", m_name.cStr(), m_coverPath.toString8().cStr());
    return name;
}

} // namespace QAN
