#pragma once

#include "core/container/map.h"
#include "core/strings/String8.h"
#include "core/strings/StringID.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

// The catalogue's path patterns, one per kind of song file ("audio",
// "video", "timeline", ...), with the markers "<root_dir>" and
// "<song_name>" the song database fills.
class QK_SongDatabaseTemplate : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_SongDatabaseTemplate, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override;
    // The empty text for a key without a pattern.
    const String8& getPathCreationFormat(const char* key) const;

    map<StringID, String8> m_pathCreationFormats;
};

} // namespace QAN
