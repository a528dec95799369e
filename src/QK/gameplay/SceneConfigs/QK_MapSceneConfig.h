#pragma once

#include "QK/gameplay/SceneConfigs/QK_SceneConfig.h"
#include "engine/musicband/MusicScoreTime.h"

namespace QAN
{

class QK_SongDescComponent;

enum SceneConfigType : s32
{
    SceneConfigType_None = 0,
    SceneConfigType_Song = 1,
    SceneConfigType_UI = 2,
    SceneConfigType_Max = 3,
};

// The configuration of a map's scene: what kind of map it is and what runs
// with it (which music score, the HUD, the cursors). The song's description
// component fills m_songDesc when it registers.
class QK_MapSceneConfig : public QK_SceneConfig
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_MapSceneConfig, QK_SceneConfig)
    QAN_DECLARE_CREATION()

public:
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    SceneConfigType m_type = SceneConfigType_None;
    MusicScoreType m_musicScore = MusicScoreType_Count;
    int m_needHud = 0;
    int m_needCursors = 0;
    // Not serialised; not owned.
    QK_SongDescComponent* m_songDesc = nullptr;
};

} // namespace QAN
