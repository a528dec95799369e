#pragma once

#include "QK/gameplay/Managers/QK_SongGameMode.h"
#include "core/Color.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/strings/String8.h"
#include "core/strings/StringID.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

enum SongGameModeStatus : s32
{
    SGM_Status_Unavailable = 0,
    SGM_Status_Hidden = 1,
    SGM_Status_Locked = 2,
    SGM_Status_Available = 3,
    SGM_Status_Max = 4,
};

// The cooked description of one song: its identity (map name, edition), its
// texts, coaches, difficulty and energy, the modes it is played in, its menu
// previews, colours and avatars. Read-only once loaded.
class QK_SongDescTemplate : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_SongDescTemplate, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    class AudioPreview
    {
    public:
        QAN_DECLARE_SERIALIZE()
        s32 getDuration() const { return m_end - m_start; }

        StringID m_name = StringID("");
        s32 m_start = 0;
        s32 m_end = 0;
    };

    class GameModeDesc
    {
    public:
        virtual ~GameModeDesc() = default;
        QAN_DECLARE_SERIALIZE()

        StringID getModeName() const;
        bool hasSubFlags(u32 flags) const { return (m_subFlags & flags) == flags; }
        bool hasPartialSubFlags(u32 flags) const { return (m_subFlags & flags) != 0; }
        bool hasColor(const StringID& key) const { return m_colors.find(key) != m_colors.end(); }
        // The engine's pink without that key.
        Color getColor(const StringID& key) const;

        SongGameMode m_mode = SongGameMode_Max;
        u32 m_subFlags = 0;
        SongGameModeStatus m_status = SGM_Status_Available;
        u32 m_mojoValue = 0;
        map<StringID, Color> m_colors;
        Path m_configTemplate;
        int m_countInProgression = 1;
    };

    QK_SongDescTemplate() = default;
    QK_SongDescTemplate(const QK_SongDescTemplate&) = delete;
    QK_SongDescTemplate& operator=(const QK_SongDescTemplate&) = delete;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override;
    // The accepted modes (below 6 and not excluded by the catalogue's scene)
    // and the song id.
    bool onTemplateLoaded(int hotReload) override;

    const String8& getMapName() const { return m_mapName; }
    StringID getSongID() const { return m_mapNameID; }
    u32 getGameModesFlags() const { return m_gameModesFlags; }
    u64 getUniqueSongID() const;
    // Null for a mode the song does not offer or past the last.
    const GameModeDesc* getGameModeDesc(SongGameMode mode) const
    {
        return u32(mode) < SongGameMode_Max ? m_directGameModes[mode] : nullptr;
    }
    const AudioPreview* getAudioPreview(const char* name) const;
    Color getColor(SongGameMode mode, const StringID& key) const;

    static Color pink() { return Color(1.0f, 1.0f, 0.0f, 0.5f); }

    int m_QKVersion = -1;
    vector<String8> m_relatedAlbums;
    String8 m_artist = String8("Unknown Artist");
    String8 m_title = String8("Unknown Title");
    int m_nbCoach = 1;
    int m_difficulty = 2;
    int m_energy = 1;
    String8 m_mapName = String8("NoMapName");
    StringID m_mapNameID;
    vector<GameModeDesc> m_gameModes;
    const GameModeDesc* m_directGameModes[SongGameMode_Max] = {};
    u32 m_gameModesFlags = 0;
    f32 m_audioPreviewFadeTime = 0.0f;
    vector<AudioPreview> m_audioPreviews;
    map<StringID, Color> m_colors;
    vector<Path> m_avatars;
};

} // namespace QAN
