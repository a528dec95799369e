#pragma once

#include "core/container/map.h"
#include "core/strings/String8.h"
#include "core/strings/StringID.h"
#include "engine/actors/ActorComponent.h"

namespace QANTools
{

// The song catalogue's path patterns as the cooker writes them, under the
// game's class name (see CookedSongDesc).
class CookedSongDatabase : public QAN::ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(CookedSongDatabase, QAN::ActorComponent_Template, QAN::classCRC("QK_SongDatabaseTemplate"))
    QAN_DECLARE_CREATION()

public:
    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(QAN::CSerializerObject* serializer, u32 flags) override;
    QAN::ActorComponent* createComponent() const override { return nullptr; }
    u32 getComponentClassCRC() const override { return QAN::classCRC("QK_SongDatabaseComponent"); }

    QAN::map<QAN::StringID, QAN::String8> m_pathCreationFormats;
};

} // namespace QANTools
