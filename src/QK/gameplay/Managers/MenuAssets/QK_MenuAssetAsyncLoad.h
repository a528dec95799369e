#pragma once

#include "QK/gameplay/Managers/MenuAssets/QK_MenuAsset.h"

namespace QAN
{

class QK_SongDatabaseEntry;

// A menu asset loaded from an actor file: the given path, or one built from
// a path format of its cache for a song ("<root_dir>", "<song_name>").
class QK_MenuAssetAsyncLoad : public QK_MenuAsset
{
public:
    QK_MenuAssetAsyncLoad(MenuAssetType _type, World* _world, const StringID& _pathFmt);
    ~QK_MenuAssetAsyncLoad() override;

    bool init(const MenuAssetDesc& _desc) override;
    bool isEqual(const MenuAssetDesc& _desc) const override;
    void update() override;
    void destroy() override;
    // The empty path without a described song.
    Path buildAssetPath() const;

    u64 m_songID = NO_SONG;
    Path m_path;
    StringID m_pathFormat;
    const QK_SongDatabaseEntry* m_songEntry = nullptr;
};

} // namespace QAN
