/*
 * Loads a menu asset by spawning an actor from a file, one step per update(). init() records the
 * song or path and adds the first client, which puts the asset in Set; update() then resolves the
 * path, spawns the actor and moves to Preparing, and later calls poll the actor until it is Ready.
 * A path that is empty or names no existing file, or a spawn that gives no actor, ends in Broken.
 */
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetAsyncLoad.h"

#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetsManager.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "core/strings/String8Patcher.h"
#include "engine/actors/Actor.h"
#include "engine/file/FileManager.h"
#include "engine/scene/WorldLogicLoaderRequest.h"
#include "engine/scene/WorldManager.h"

namespace QAN
{

QK_MenuAssetAsyncLoad::QK_MenuAssetAsyncLoad(MenuAssetType _type, World* _world, const StringID& _pathFmt)
    : QK_MenuAsset(_type, _world, _pathFmt, MenuAssetMode_AsyncLoad)
{
}

QK_MenuAssetAsyncLoad::~QK_MenuAssetAsyncLoad()
{
    // Called here because the base destructor can no longer reach this class's override. The base
    // part runs again afterwards and finds the actor already null.
    destroy();
}

bool QK_MenuAssetAsyncLoad::init(const MenuAssetDesc& _desc)
{
    // Drops the former request and its clients, and returns the status to NA, which addClient()
    // below needs to move it to Set.
    destroy();
    if ((_desc.m_songId == NO_SONG && _desc.m_path.isEmpty()) || _desc.m_mode != MenuAssetMode_AsyncLoad)
        return false;
    m_songID = _desc.m_songId;
    m_pathFormat = _desc.m_pathFmt;
    m_path = _desc.m_path;
    if (m_songID != NO_SONG)
        if (const QK_SongDatabase* songs = QK_SongDatabase::getptr())
            m_songEntry = songs->getSongEntry(m_songID, SongGameMode_Max, SongVersion_Any);
    // An unknown song is accepted only if a path came with it. Failing here, before a client is
    // added, leaves the asset in NA, where update() loads nothing.
    if (!m_songEntry && m_path.isEmpty())
        return false;
    addClient(_desc.m_client);
    return true;
}

bool QK_MenuAssetAsyncLoad::isEqual(const MenuAssetDesc& _desc) const
{
    if (!QK_MenuAsset::isEqual(_desc))
        return false;
    // The song id decides when the description has one, and its path is then ignored. Otherwise
    // two empty paths do not count as equal.
    if (_desc.m_songId != NO_SONG)
        return _desc.m_songId == m_songID;
    return !m_path.isEmpty() && m_path == _desc.m_path;
}

Path QK_MenuAssetAsyncLoad::buildAssetPath() const
{
    const QK_SongDescTemplate* desc = m_songEntry ? m_songEntry->getDescriptor() : nullptr;
    const QK_MenuAssetsManager* manager = QK_MenuAssetsManager::s_instance;
    if (!desc || !manager)
        return Path();
    String8Patcher patcher;
    const QK_GameManager* game = QK_GameManager::getptr();
    patcher.addPatch(String8("<root_dir>"), game ? game->getRootMapPath(desc->m_QKVersion) : String8());
    patcher.addPatch(String8("<song_name>"), desc->getMapName());
    return manager->getAssetPath(m_type, m_pathFormat, patcher);
}

void QK_MenuAssetAsyncLoad::update()
{
    if (m_status == MenuAssetStatus_Set)
    {
        SpawnActorInfo info = makeSpawnInfo();
        // An explicit path wins over the song, whose path is built only when m_path is empty.
        info.m_luaPath = m_path.isEmpty() && m_songEntry ? buildAssetPath() : m_path;
        FileManager* files = FileManager::getptr();
        WorldManager* worlds = WorldManager::getptr();
        if (info.m_luaPath.isEmpty() || !files || !worlds || !files->fileOrCookedFileExists(info.m_luaPath))
            changeStatus(MenuAssetStatus_Broken);
        else
        {
            m_actor = worlds->spawnActor(info);
            changeStatus(m_actor ? MenuAssetStatus_Preparing : MenuAssetStatus_Broken);
        }
    }
    else if (m_status == MenuAssetStatus_Preparing && updateActorReadiness(m_actor))
        changeStatus(MenuAssetStatus_Ready);
    // Still needed after changeStatus(): a client that joined since the last change has not been
    // told yet, even if the status did not move in this call.
    QK_MenuAsset::update();
}

// The request is forgotten too, so a destroyed asset needs init() again: addClient() alone would
// put it in Set with no path, and the next update() would make it Broken.
void QK_MenuAssetAsyncLoad::destroy()
{
    QK_MenuAsset::destroy();
    m_songID = NO_SONG;
    m_path = Path();
    m_songEntry = nullptr;
    m_pathFormat = StringID();
}

} // namespace QAN
