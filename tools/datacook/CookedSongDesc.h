#pragma once

#include "core/Color.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/String8.h"
#include "core/strings/StringID.h"
#include "engine/actors/ActorComponent.h"

namespace QANTools
{

// The game's song descriptor as the cooker writes it: the same class name,
// the same fields in the same order, so the game reads it as its own (the
// game's class lives in the application library, which the cooker does not
// link; a round-trip test holds the two together).
class CookedSongDesc : public QAN::ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(CookedSongDesc, QAN::ActorComponent_Template, QAN::classCRC("QK_SongDescTemplate"))
    QAN_DECLARE_CREATION()

public:
    class Preview
    {
    public:
        QAN_DECLARE_SERIALIZE()
        QAN::StringID m_name = QAN::StringID("");
        s32 m_start = 0;
        s32 m_end = 0;
    };
    class Mode
    {
    public:
        QAN_DECLARE_SERIALIZE()
        s32 m_mode = 6;
        u32 m_subFlags = 0;
        s32 m_status = 3;
        u32 m_mojoValue = 0;
        QAN::map<QAN::StringID, QAN::Color> m_colors;
        QAN::Path m_configTemplate;
        s32 m_countInProgression = 1;
    };

    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(QAN::CSerializerObject* serializer, u32 flags) override;
    // The cooker never builds actors.
    QAN::ActorComponent* createComponent() const override { return nullptr; }
    u32 getComponentClassCRC() const override { return QAN::classCRC("QK_SongDescComponent"); }

    QAN::String8 m_mapName = QAN::String8("NoMapName");
    s32 m_QKVersion = -1;
    QAN::vector<QAN::String8> m_relatedAlbums;
    QAN::vector<Mode> m_gameModes;
    QAN::String8 m_artist = QAN::String8("Unknown Artist");
    QAN::String8 m_title = QAN::String8("Unknown Title");
    s32 m_nbCoach = 1;
    s32 m_difficulty = 2;
    s32 m_energy = 1;
    f32 m_audioPreviewFadeTime = 0.0f;
    QAN::vector<Preview> m_audioPreviews;
    QAN::map<QAN::StringID, QAN::Color> m_colors;
    QAN::vector<QAN::Path> m_avatars;
};

} // namespace QANTools
