/*
 * Carries one reference note through the serializer: Serialize hands the object to SerializeGroup,
 * while SerializeImpl passes four floats and then the nested tolerance.
 */
#include "engine/karaoke/SignalAnnotation.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace KaraokeScoring
{

void SignalAnnotation::Serialize(QAN::CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

void SignalAnnotation::SerializeImpl(QAN::CSerializerObject* serializer, u32 flags)
{
    // All four are floats, so swapping two calls would put one value into another's field.
    serializer->Serialize(nullptr, m_startTime);
    serializer->Serialize(nullptr, m_endTime);
    serializer->Serialize(nullptr, m_pitch);
    serializer->Serialize(nullptr, m_rms);
    serializer->SerializeObject(nullptr, m_tolerance, flags);
}

QAN::IRTTIObject* SignalAnnotation::CreateNewObject() const
{
    return new (QAN::MemoryId::mId_Serialization) SignalAnnotation();
}

} // namespace KaraokeScoring
