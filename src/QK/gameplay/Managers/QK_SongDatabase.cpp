#include "QK/gameplay/Managers/QK_SongDatabase.h"

#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/SceneConfigs/QK_SongDatabaseSceneConfig.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDatabaseComponent.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescComponent.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldManager.h"

#include <strings.h>

namespace QAN
{

QK_SongDatabase* QK_SongDatabase::s_instance = nullptr;

namespace QK_SongDatabaseImpl
{

struct Lock
{
    explicit Lock(OSMutex& mutex) : m_mutex(mutex) { m_mutex.lock(); }
    ~Lock() { m_mutex.unlock(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    OSMutex& m_mutex;
};

const QK_SongDescTemplate* usableTemplate(const QK_SongDescComponent* desc)
{
    const QK_SongDescTemplate* t = desc ? desc->getTemplate() : nullptr;
    return t && t->m_QKVersion != -1 && t->getGameModesFlags() != 0 ? t : nullptr;
}

QK_SongDatabaseEntry* findByUniqueId(const vector<QK_SongDatabaseEntry*>& list, u64 id)
{
    if (id == ~u64(0))
        return nullptr;
    for (QK_SongDatabaseEntry* entry : list)
        if (entry && entry->getDescriptor() && entry->getDescriptor()->getUniqueSongID() == id)
            return entry;
    return nullptr;
}

void removeFrom(vector<QK_SongDatabaseEntry*>& list, const QK_SongDatabaseEntry* entry)
{
    for (u32 i = 0; i < list.size(); ++i)
        if (list[i] == entry)
        {
            list.removeAtUnordered(i);
            return;
        }
}

} // namespace QK_SongDatabaseImpl

void QK_SongDatabase::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Singleton) QK_SongDatabase();
}

void QK_SongDatabase::destroy()
{
    QK_SongDatabase* database = s_instance;
    s_instance = nullptr;
    if (database)
        deleteCategory(database);
}

QK_SongDatabase::QK_SongDatabase() = default;

QK_SongDatabase::~QK_SongDatabase()
{
    release();
}

void QK_SongDatabase::init(const Path& songDbScene, int edition)
{
    QK_SongDatabaseImpl::Lock lock(m_cs);
    release();
    m_skuSongsScene = songDbScene;
    m_QKVersion = edition;
    if (songDbScene.isEmpty())
        return;
    if (WorldManager* worlds = WorldManager::getptr())
    {
        LoadWorldInfo info;
        info.m_mapPath = songDbScene;
        info.m_szUniqueName = "SongDatabaseWorld";
        m_databaseWorld = worlds->createAndLoadWorld(info);
    }
}

void QK_SongDatabase::release()
{
    QK_SongDatabaseImpl::Lock lock(m_cs);
    World* world = m_databaseWorld;
    m_databaseWorld = nullptr;
    if (world)
        if (WorldManager* worlds = WorldManager::getptr())
            worlds->deleteWorld(world);
    // Every entry stands in m_songs once, whatever its modes.
    for (QK_SongDatabaseEntry* entry : m_songs)
        deleteCategory(entry);
    m_songs.clear();
    for (vector<QK_SongDatabaseEntry*>& list : m_skuSongs)
        list.clear();
    for (auto& kept : m_releasedEntries)
        deleteCategory(kept.second);
    m_releasedEntries.clear();
    m_sceneConfig = nullptr;
    m_status = SongDBStatus_NA;
}

void QK_SongDatabase::update(f32)
{
    QK_SongDatabaseImpl::Lock lock(m_cs);
    if (m_status == SongDBStatus_NA)
    {
        Scene* root = m_databaseWorld && !m_databaseWorld->isSceneAsyncLoadRunning() && m_databaseWorld->isPhysicalReady()
                          ? m_databaseWorld->getRootScene()
                          : nullptr;
        SceneConfig* config = root ? root->m_sceneConfigs.getCurrentSceneConfigMutable() : nullptr;
        if (!config)
            return;
        m_sceneConfig = DynamicCast<QK_SongDatabaseSceneConfig>(config);
        m_status = SongDBStatus_Inited;
        QAN_LOG_INFO("song database: catalogue \"%s\" loaded, %u songs", getSkuName().cStr(), m_songs.size());
        return;
    }
    if (!m_sceneConfig)
        return;
    // No album links nor durations are measured yet: every song is linked
    // as it registers.
    if (m_status == SongDBStatus_Inited)
        m_status = SongDBStatus_SongsLinked;
}

bool QK_SongDatabase::isSongDuplicated(QK_SongDescComponent* desc)
{
    QK_SongDatabaseImpl::Lock lock(m_cs);
    const QK_SongDescTemplate* t = desc ? desc->getTemplate() : nullptr;
    if (!t || t->getGameModesFlags() == 0)
        return false;
    const u64 id = t->getUniqueSongID();
    for (u32 mode = 0; mode < SongGameMode_Max; ++mode)
    {
        if (!(t->getGameModesFlags() & (1u << mode)))
            continue;
        for (const QK_SongDatabaseEntry* entry : m_skuSongs[mode])
            if (entry && entry->m_songDesc != desc && entry->getDescriptor() &&
                entry->getDescriptor()->getUniqueSongID() == id)
                return true;
    }
    return false;
}

bool QK_SongDatabase::registerSongDesc(QK_SongDescComponent* desc, int fromDatabaseScene)
{
    QK_SongDatabaseImpl::Lock lock(m_cs);
    const QK_SongDescTemplate* t = QK_SongDatabaseImpl::usableTemplate(desc);
    if (!t || isSongDuplicated(desc))
        return false;
    const u64 id = t->getUniqueSongID();
    QK_SongDatabaseEntry* chosen = nullptr;
    bool attached = false;
    for (u32 mode = 0; mode < SongGameMode_Max; ++mode)
    {
        if (!(t->getGameModesFlags() & (1u << mode)))
            continue;
        vector<QK_SongDatabaseEntry*>& list = m_skuSongs[mode];
        QK_SongDatabaseEntry* existing = QK_SongDatabaseImpl::findByUniqueId(list, id);
        if (!existing)
        {
            if (!chosen)
            {
                auto kept = m_releasedEntries.find(id);
                if (kept != m_releasedEntries.end())
                {
                    chosen = kept->second;
                    m_releasedEntries.erase(kept);
                }
                else
                    chosen = new (MemoryId::mId_GameplayMisc) QK_SongDatabaseEntry();
            }
            list.push_back(chosen);
            attached = true;
        }
        else if (fromDatabaseScene)
        {
            chosen = existing;
            attached = true;
        }
    }
    if (!attached || !chosen)
        return false;
    chosen->setSongDesc(desc);
    if (m_songs.find(chosen) < 0)
        m_songs.push_back(chosen);
    return true;
}

bool QK_SongDatabase::unregisterSongDesc(QK_SongDescComponent* desc)
{
    QK_SongDatabaseImpl::Lock lock(m_cs);
    const QK_SongDescTemplate* t = QK_SongDatabaseImpl::usableTemplate(desc);
    if (!t)
        return false;
    QK_SongDatabaseEntry* found = nullptr;
    for (u32 mode = 0; mode < SongGameMode_Max; ++mode)
    {
        if (!(t->getGameModesFlags() & (1u << mode)))
            continue;
        for (QK_SongDatabaseEntry* entry : m_skuSongs[mode])
            if (entry && entry->m_songDesc == desc)
            {
                found = entry;
                QK_SongDatabaseImpl::removeFrom(m_skuSongs[mode], entry);
                break;
            }
    }
    if (!found)
        return false;
    QK_SongDatabaseImpl::removeFrom(m_songs, found);
    const u64 id = t->getUniqueSongID();
    found->release();
    auto kept = m_releasedEntries.find(id);
    if (kept != m_releasedEntries.end())
    {
        deleteCategory(kept->second);
        kept->second = found;
    }
    else
        m_releasedEntries.insert(id, found);
    return true;
}

const QK_SongDatabaseEntry* QK_SongDatabase::getSongEntry(const String8& mapName, SongGameMode mode, SongVersion version,
                                                          int edition) const
{
    if (!(version & SongVersion_Sku))
        return nullptr;
    for (const QK_SongDatabaseEntry* entry : m_songs)
    {
        const QK_SongDescTemplate* t = entry ? entry->getDescriptor() : nullptr;
        if (!t || strcasecmp(t->m_mapName.cStr(), mapName.cStr()) != 0)
            continue;
        if (edition != -1 && t->m_QKVersion != edition)
            continue;
        if (mode != SongGameMode_Max && !(u32(mode) < SongGameMode_Max && (t->getGameModesFlags() & (1u << u32(mode)))))
            continue;
        return entry;
    }
    return nullptr;
}

const QK_SongDatabaseEntry* QK_SongDatabase::getSongEntry(u64 uniqueId, SongGameMode mode, SongVersion version) const
{
    if (!(version & SongVersion_Sku))
        return nullptr;
    if (mode != SongGameMode_Max)
        return u32(mode) < SongGameMode_Max ? QK_SongDatabaseImpl::findByUniqueId(m_skuSongs[mode], uniqueId) : nullptr;
    return QK_SongDatabaseImpl::findByUniqueId(m_songs, uniqueId);
}

Path QK_SongDatabase::getFullPath(const QK_SongDatabaseEntry* entry, const char* key, const String8Patcher* extra)
{
    QK_SongDatabaseImpl::Lock lock(m_cs);
    const QK_SongDatabaseSceneConfig* config = getSceneconfig();
    const QK_SongDescTemplate* desc = entry ? entry->getDescriptor() : nullptr;
    if (!config || !desc || !config->m_songDatabaseComp || !key)
        return Path();
    const QK_SongDatabaseTemplate* patterns = config->m_songDatabaseComp->getTemplate();
    String8 text = patterns ? patterns->getPathCreationFormat(key) : String8();
    if (text.isEmpty())
        return Path();
    m_stringPatcher.clear();
    const QK_GameManager* game = QK_GameManager::getptr();
    m_stringPatcher.addPatch(String8("<root_dir>"), game ? game->getRootMapPath(desc->m_QKVersion) : String8());
    m_stringPatcher.addPatch(String8("<song_name>"), desc->m_mapName);
    if (extra)
        m_stringPatcher += *extra;
    m_stringPatcher.patch(text);
    return Path(text.cStr());
}

const String8& QK_SongDatabase::getSkuName() const
{
    static const String8 s_empty;
    const QK_SongDatabaseSceneConfig* config = getSceneconfig();
    return config ? config->m_skuName : s_empty;
}

QK_SongDatabaseSceneConfig* QK_SongDatabase::getSceneconfig() const
{
    if (m_sceneConfig)
        return m_sceneConfig;
    // Before the catalogue's world is in: the configuration of its root
    // scene as soon as it is read.
    Scene* root = m_databaseWorld ? m_databaseWorld->getRootScene() : nullptr;
    return root ? DynamicCast<QK_SongDatabaseSceneConfig>(root->m_sceneConfigs.getCurrentSceneConfigMutable()) : nullptr;
}

bool QK_SongDatabase::isGameModeExcluded(const String8& mapName, StringID modeName) const
{
    const QK_SongDatabaseSceneConfig* config = getSceneconfig();
    if (!config)
        return false;
    for (const CoverflowSong& song : config->m_coverflowSkuSongs)
        if (song.m_name == mapName)
            for (const StringID& excluded : song.m_excludedModes)
                if (excluded == modeName)
                    return true;
    return false;
}

} // namespace QAN
