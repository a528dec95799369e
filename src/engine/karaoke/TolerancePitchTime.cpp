/*
 * Carries a note's acceptance limits through the serializer: Serialize hands the object to
 * SerializeGroup, while SerializeImpl passes five floats one by one.
 */
#include "engine/karaoke/TolerancePitchTime.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace KaraokeScoring
{

void TolerancePitchTime::Serialize(QAN::CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

void TolerancePitchTime::SerializeImpl(QAN::CSerializerObject* serializer, u32 /*flags*/)
{
    // The order of these calls is the stored layout; swapping two would exchange values between
    // fields.
    serializer->Serialize(nullptr, m_startTime);
    serializer->Serialize(nullptr, m_endTime);
    serializer->Serialize(nullptr, m_pitchLow);
    serializer->Serialize(nullptr, m_pitchHigh);
    serializer->Serialize(nullptr, m_semitoneTolerance);
}

QAN::IRTTIObject* TolerancePitchTime::CreateNewObject() const
{
    return new (QAN::MemoryId::mId_Serialization) TolerancePitchTime();
}

} // namespace KaraokeScoring
