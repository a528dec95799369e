#pragma once

#include "core/Types.h"
#include "core/file/Path.h"
#include "core/object/IRTTIObject.h"
#include "engine/sound/musictrack/MusicTrackStructure.h"

namespace QAN
{

// A scene's music track: its beat map, its audio file and a volume offset.
// Its class CRC is also its key in the conductor's scene-data library.
class MusicTrackData : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MusicTrackData, IRTTIObject)

public:
    MusicTrackData() = default;
    ~MusicTrackData() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags);
    IRTTIObject* CreateNewObject() const override;
    static IRTTIObject* CreateNewObjectStatic();
    // Cooked tracks come from files: a beat map the playback cannot use is
    // refused with a logged message naming the track. True when usable.
    bool checkPlayable() const;

    MusicTrackStructure m_structure;
    Path m_path;
    // Added to the track's volume.
    f32 m_decibelVolume = 0.0f;
};

} // namespace QAN
