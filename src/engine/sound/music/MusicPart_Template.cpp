/*
 * Hands the five fields of a music part, and a set's list of parts, to the serializer one by one;
 * the order of the calls is the order the serializer meets them in.
 */
#include "engine/sound/music/MusicPart_Template.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(MusicPart_Template)

void MusicPart_Template::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_name);
    QAN_SERIALIZE_MEMBER(m_path);
    QAN_SERIALIZE_MEMBER(m_nbMeasures);
    QAN_SERIALIZE_MEMBER(m_beatsPerBar);
    QAN_SERIALIZE_MEMBER(m_prefetch);
}

QAN_IMPLEMENT_SERIALIZE(MusicPartSet_Template)

void MusicPartSet_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_CONTAINER(m_musicPartList);
}

} // namespace QAN
