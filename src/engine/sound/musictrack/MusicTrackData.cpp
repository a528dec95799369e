/*
 * Passes a track's beat map, audio path and volume to the serializer, creates blank instances from
 * serialization memory, and tells whether the beat map can be played.
 */
#include "engine/sound/musictrack/MusicTrackData.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

MusicTrackData::~MusicTrackData() = default;

QAN_IMPLEMENT_SERIALIZE(MusicTrackData)

void MusicTrackData::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_OBJECT(m_structure);
    QAN_SERIALIZE_MEMBER(m_path);
    QAN_SERIALIZE_MEMBER(m_decibelVolume);
}

bool MusicTrackData::checkPlayable() const
{
    // A null result means no fault was found; otherwise the text goes straight into the log beside
    // the track's path.
    const char* fault = m_structure.findPlaybackFault();
    if (!fault)
        return true;
    QAN_LOG_ERROR("MusicTrackData: %s refused: %s", m_path.toString8().cStr(), fault);
    return false;
}

IRTTIObject* MusicTrackData::CreateNewObject() const
{
    return CreateNewObjectStatic();
}

IRTTIObject* MusicTrackData::CreateNewObjectStatic()
{
    return new (MemoryId::mId_Serialization) MusicTrackData();
}

} // namespace QAN
