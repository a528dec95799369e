/*
 * Holds the field visits of two song-wide records: the general data left by the cooking tool, and
 * the karaoke analyser settings with their reference notes. Both visit their members only when the
 * timeline field flags are met, and close the condition in either case.
 */
#include "QK/gameplay/Managers/Timeline/TimelineSongData.h"

#include "QK/gameplay/Managers/Timeline/TimelineTypes.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(TimelineGeneralData, mId_Serialization)
QAN_IMPLEMENT_CREATION(TimelineKaraokeScoringData, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(TimelineGeneralData)
QAN_IMPLEMENT_SERIALIZE(TimelineKaraokeScoringData)

void TimelineGeneralData::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    if (serializer->meetsConditionFlags(flags, TimelineSerialize::FieldMask))
    {
        QAN_SERIALIZE_MEMBER(m_qkVersion);
        QAN_SERIALIZE_MEMBER(m_aepPath);
        QAN_SERIALIZE_MEMBER(m_aeComp);
        QAN_SERIALIZE_MEMBER(m_firstSignatureBeat);
    }
    serializer->closeCondition();
}

void TimelineKaraokeScoringData::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    if (serializer->meetsConditionFlags(flags, TimelineSerialize::FieldMask))
    {
        // The settings are a nested object with a visit of its own, and come before the notes.
        QAN_SERIALIZE_OBJECT(m_params);
        QAN_SERIALIZE_CONTAINER(m_vect);
    }
    serializer->closeCondition();
}

} // namespace QAN
