#pragma once

#include "QK/gameplay/SceneConfigs/CoverflowSong.h"
#include "QK/gameplay/SceneConfigs/QK_SceneConfig.h"

namespace QAN
{

class QK_SongDatabaseComponent;

// The configuration of the scene that holds a song catalogue: its name, the
// rating screen's scene and the songs offered in the song selection. Only
// those are cooked; the base's fields keep their defaults.
class QK_SongDatabaseSceneConfig : public QK_SceneConfig
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_SongDatabaseSceneConfig, QK_SceneConfig)
    QAN_DECLARE_CREATION()

public:
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    // Not serialised: the catalogue's path formats, set when that
    // component's actor loads; not owned.
    QK_SongDatabaseComponent* m_songDatabaseComp = nullptr;
    String8 m_skuName;
    Path m_ratingUiScene;
    vector<CoverflowSong> m_coverflowSkuSongs;
};

} // namespace QAN
