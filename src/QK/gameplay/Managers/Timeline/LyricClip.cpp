/*
 * Serializes a lyric clip's fields in one fixed order, which stored data depends on, and closes
 * the field condition whether or not it was met.
 */
#include "QK/gameplay/Managers/Timeline/LyricClip.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(LyricClip)

void LyricClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    if (serializer->meetsConditionFlags(flags, TimelineSerialize::FieldMask))
    {
        QAN_SERIALIZE_MEMBER(m_lyricsLine);
        QAN_SERIALIZE_MEMBER(m_layerID);
        QAN_SERIALIZE_MEMBER(m_islineEnding);
        QAN_SERIALIZE_MEMBER(m_startPosition);
        QAN_SERIALIZE_MEMBER(m_endPosition);
    }
    serializer->closeCondition();
}

} // namespace QAN
