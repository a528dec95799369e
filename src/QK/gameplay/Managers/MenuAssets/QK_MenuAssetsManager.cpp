/*
 * Hands out assets to menu clients through one cache per asset type; the manager passes a request
 * on to the cache of its type. init() has to run first, then update() each frame: it drives the
 * default assets, which report back through assetNotify(), and requests answer null until
 * isReady() finds the defaults of all caches settled. A cache turns a request into a descriptor,
 * initMenuAsset() finds or makes a slot for it, and answer() turns the slot index into a pointer.
 * The cache owns its assets; clients are only added to and removed from them. clear() undoes
 * init(), which can then run again.
 */
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetsManager.h"

#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetAsyncLoad.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetDownload.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/strings/String8Patcher.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldLogicLoaderRequest.h"
#include "engine/scene/WorldManager.h"

namespace QAN
{

QK_MenuAssetsManager* QK_MenuAssetsManager::s_instance = nullptr;

// ---------------------------------------------------------------- cache

QK_MenuAssetsManager::QK_MenuAssetsCache::QK_MenuAssetsCache(World* _world) : m_world(_world) {}

QK_MenuAssetsManager::QK_MenuAssetsCache::~QK_MenuAssetsCache()
{
    destroy();
}

// The cache is the client of its own default assets and hears of their status here. Only Ready and
// Broken settle an asset; a call with another status, or with null, changes nothing.
void QK_MenuAssetsManager::QK_MenuAssetsCache::assetNotify(const QK_MenuAsset* _asset)
{
    if (!_asset)
        return;
    const MenuAssetStatus status = _asset->getStatus();
    if (status != MenuAssetStatus_Ready && status != MenuAssetStatus_Broken)
        return;
    // A repeated report must not count twice: with two defaults, two reports from the first would
    // bring the count to 2 while the second is still loading, and isReady() would turn true too
    // early.
    for (const QK_MenuAsset* settled : m_settledDefaults)
        if (settled == _asset)
            return;
    m_settledDefaults.push_back(_asset);
    ++m_defaultAssetsReadyCount;
    if (status == MenuAssetStatus_Broken)
        QAN_LOG_ERROR("menu assets: a default picture of cache %d could not be loaded; clients go without it",
                      s32(m_assetType));
}

bool QK_MenuAssetsManager::QK_MenuAssetsCache::init(const MenuAssetsCacheParams& _params)
{
    m_assetType = _params.m_assetsType;
    m_maxAssets = _params.m_maxAssets;
    m_assetPathFormats = _params.m_assetPathFormats;
    m_menuAssets.reserve(m_maxAssets);
    for (const auto& entry : _params.m_defaultAssets)
    {
        // m_assetType has to be set by now, because the asset is built with it.
        QK_MenuAssetAsyncLoad* asset =
                new (MemoryId::mId_GameplayMisc) QK_MenuAssetAsyncLoad(m_assetType, m_world, StringID());
        if (!asset)
            continue;
        // operator[] adds a null slot for a new name, so a slot that is not null means the name
        // came before. The older asset then makes way for the newer one, and the map size that
        // isReady() compares with still counts each name once.
        if (QK_MenuAsset*& slot = m_defaultAssets[entry.first])
        {
            slot->removeClient(this);
            deleteCategory(slot);
            slot = asset;
        }
        else
            slot = asset;
        // The slot is filled before init(), so an asset that cannot start stays in the map, where
        // update() settles it as Broken if its status is NA. Without that the ready count would
        // stay one short for good.
        if (!asset->init(QK_MenuAsset::MenuAssetDesc(entry.second, this)))
            QAN_LOG_ERROR("menu assets: a default picture of cache %d names no file", s32(m_assetType));
    }
    return true;
}

bool QK_MenuAssetsManager::QK_MenuAssetsCache::isReady() const
{
    // Both sides are 0 for a cache without defaults, which is therefore ready at once.
    return m_defaultAssetsReadyCount == m_defaultAssets.size();
}

void QK_MenuAssetsManager::QK_MenuAssetsCache::update(f32 /*_dt*/)
{
    // The defaults are updated only until the last one has settled; after that the loop is skipped
    // and only requested assets are updated.
    if (!isReady())
        for (auto& entry : m_defaultAssets)
        {
            if (!entry.second)
                continue;
            entry.second->update();
            // A default that names no file never loads: it counts as settled.
            if (entry.second->getStatus() == MenuAssetStatus_NA)
            {
                // The status has to change first, since assetNotify() ignores NA. Should the
                // change itself lead to a notification, the second one is dropped there as a
                // repeat.
                entry.second->changeStatus(MenuAssetStatus_Broken);
                assetNotify(entry.second);
            }
        }
    for (u32 i = 0; i < m_menuAssets.size(); ++i)
        if (m_menuAssets[i])
            m_menuAssets[i]->update();
}

// Maps an index from initMenuAsset() to its asset, and -1 to null. A successful answer is also
// remembered, which gives setMenuAssetTag() a short way to the asset asked for last; a failed one
// leaves the remembered asset as it was.
QK_MenuAsset* QK_MenuAssetsManager::QK_MenuAssetsCache::answer(s32 _index)
{
    if (_index < 0 || u32(_index) >= m_menuAssets.size())
        return nullptr;
    m_lastRequestedAsset = m_menuAssets[u32(_index)];
    return m_lastRequestedAsset;
}

QK_MenuAsset* QK_MenuAssetsManager::QK_MenuAssetsCache::requestAsset(u64 _songId, IMenuAssetsClient* _client,
                                                                     const StringID& _pathFmt)
{
    // Refused before a descriptor is built, so that a request naming nothing takes no slot; the
    // path and URL overloads do the same with empty values.
    if (_songId == QK_MenuAsset::NO_SONG)
        return nullptr;
    return answer(initMenuAsset(QK_MenuAsset::MenuAssetDesc(_songId, _client, _pathFmt)));
}

QK_MenuAsset* QK_MenuAssetsManager::QK_MenuAssetsCache::requestAsset(const Path& _path, IMenuAssetsClient* _client)
{
    if (_path.isEmpty())
        return nullptr;
    return answer(initMenuAsset(QK_MenuAsset::MenuAssetDesc(_path, _client)));
}

QK_MenuAsset* QK_MenuAssetsManager::QK_MenuAssetsCache::requestAsset(const URL& _url, IMenuAssetsClient* _client)
{
    if (_url.isEmpty())
        return nullptr;
    return answer(initMenuAsset(QK_MenuAsset::MenuAssetDesc(_url, _client)));
}

// Removes the client only; the asset keeps its slot. Default assets are not searched, so releasing
// one answers false.
bool QK_MenuAssetsManager::QK_MenuAssetsCache::releaseAsset(const QK_MenuAsset* _asset, IMenuAssetsClient* _client)
{
    for (QK_MenuAsset* asset : m_menuAssets)
        if (asset && asset == _asset)
            return asset->removeClient(_client);
    return false;
}

// A plain look-up that adds no client, so there is nothing to release afterwards. The asset may
// still be loading or have ended Broken; an unknown name answers null.
QK_MenuAsset* QK_MenuAssetsManager::QK_MenuAssetsCache::getDefaultAsset(const char* _name) const
{
    auto it = m_defaultAssets.find(StringID(_name));
    return it != m_defaultAssets.end() ? it->second : nullptr;
}

bool QK_MenuAssetsManager::QK_MenuAssetsCache::setMenuAssetTag(const QK_MenuAsset* _asset, const StringID& _tag)
{
    // The asset requested last is tried first, which spares the scan when a client tags what it
    // has just received.
    if (_asset && _asset == m_lastRequestedAsset)
    {
        m_lastRequestedAsset->setTag(_tag);
        return true;
    }
    for (QK_MenuAsset* asset : m_menuAssets)
        if (asset && asset == _asset)
        {
            asset->setTag(_tag);
            return true;
        }
    return false;
}

Path QK_MenuAssetsManager::QK_MenuAssetsCache::getAssetPath(const StringID& _pathFmt,
                                                            const String8Patcher& _patcher) const
{
    auto it = m_assetPathFormats.find(_pathFmt);
    if (it == m_assetPathFormats.end())
        return Path();
    // Patched on a copy, so that the stored format stays as configured for the next call.
    String8 text = it->second;
    _patcher.patch(text);
    return Path(text);
}

// Looks at requested assets only; the progress of the defaults shows in isReady(). Status Set
// counts as preparing too.
bool QK_MenuAssetsManager::QK_MenuAssetsCache::isStillPreparing() const
{
    for (const QK_MenuAsset* asset : m_menuAssets)
        if (asset && (asset->getStatus() == MenuAssetStatus_Preparing || asset->getStatus() == MenuAssetStatus_Set))
            return true;
    return false;
}

// Calls destroy() on the assets without deleting the objects, so they keep their slots and the
// pointers to them, m_lastRequestedAsset included, stay valid.
void QK_MenuAssetsManager::QK_MenuAssetsCache::clearAssets()
{
    for (QK_MenuAsset* asset : m_menuAssets)
        if (asset)
            asset->destroy();
}

// Unlike clearAssets(), this deletes the objects, so pointers handed out earlier must not be used
// afterwards.
void QK_MenuAssetsManager::QK_MenuAssetsCache::destroy()
{
    for (QK_MenuAsset*& asset : m_menuAssets)
        deleteCategory(asset);
    m_menuAssets.clear();
    for (auto& entry : m_defaultAssets)
        if (entry.second)
        {
            // The cache leaves as client first, so that the asset no longer has it to notify while
            // being deleted.
            entry.second->removeClient(this);
            deleteCategory(entry.second);
        }
    m_defaultAssets.clear();
    m_settledDefaults.clear();
    m_defaultAssetsReadyCount = 0;
    // With a limit of 0, createNewAsset() refuses everything until init() sets a new limit.
    m_maxAssets = 0;
    m_assetType = MenuAssetType_Max;
    m_lastRequestedAsset = nullptr;
}

s32 QK_MenuAssetsManager::QK_MenuAssetsCache::initMenuAsset(const QK_MenuAsset::MenuAssetDesc& _desc)
{
    s32 emptySlot = -1;
    s32 oldestFree = -1;
    for (u32 i = 0; i < m_menuAssets.size(); ++i)
    {
        QK_MenuAsset* asset = m_menuAssets[i];
        if (!asset)
            continue;
        if (asset->isEqual(_desc))
        {
            // A match wins over any slot noted so far, so the same thing is not held twice; the
            // client joins those already sharing it.
            asset->addClient(_desc.m_client);
            return static_cast<s32>(i);
        }
        const MenuAssetStatus status = asset->getStatus();
        if (status == MenuAssetStatus_NA && emptySlot < 0)
            emptySlot = static_cast<s32>(i);
        if (status == MenuAssetStatus_Free)
        {
            const f64 released = asset->getReleasedTime();
            if (oldestFree < 0 ||
                (released >= 0.0 && released < m_menuAssets[u32(oldestFree)]->getReleasedTime()))
                oldestFree = static_cast<s32>(i);
        }
    }
    const s32 slot = emptySlot >= 0 ? emptySlot : oldestFree;
    // Below the limit the cache grows and the slot chosen above goes unused; reuse starts only at
    // m_maxAssets.
    if (m_menuAssets.size() < m_maxAssets)
        return createNewAsset(_desc);
    if (slot < 0)
        return -1;
    QK_MenuAsset* reused = m_menuAssets[u32(slot)];
    // The mode decides the class of the object, as createNewAsset() shows, so an asset can be
    // initialised again in place only for the same mode.
    if (reused->getMode() == _desc.m_mode)
        return reused->init(_desc) ? slot : -1;
    // Another kind of asset: the old one goes and a new one is appended.
    if (m_lastRequestedAsset == reused)
        m_lastRequestedAsset = nullptr;
    // Has to come after the reset of m_lastRequestedAsset, which would otherwise keep pointing at
    // the deleted object.
    deleteCategory(reused);
    // The removal brings the size below m_maxAssets, without which createNewAsset() would refuse.
    // It does not keep the order, so another asset may now stand at this index; an index is good
    // only until the next request, a pointer for longer.
    m_menuAssets.removeAtUnordered(u32(slot));
    return createNewAsset(_desc);
}

s32 QK_MenuAssetsManager::QK_MenuAssetsCache::createNewAsset(const QK_MenuAsset::MenuAssetDesc& _desc)
{
    if (m_menuAssets.size() >= m_maxAssets)
        return -1;
    QK_MenuAsset* asset = nullptr;
    if (_desc.m_mode == MenuAssetMode_AsyncLoad)
        asset = new (MemoryId::mId_GameplayMisc) QK_MenuAssetAsyncLoad(m_assetType, m_world, _desc.m_pathFmt);
    else if (_desc.m_mode == MenuAssetMode_Download)
        asset = new (MemoryId::mId_GameplayMisc) QK_MenuAssetDownload(m_assetType, m_world);
    // Also null for a descriptor of any other mode, as neither branch above makes an object for
    // it.
    if (!asset)
        return -1;
    m_menuAssets.push_back(asset);
    // A failed init leaves an empty slot (status NA) for a later request.
    return asset->init(_desc) ? static_cast<s32>(m_menuAssets.size() - 1) : -1;
}

// ---------------------------------------------------------------- manager

QK_MenuAssetsManager::~QK_MenuAssetsManager()
{
    clear();
}

void QK_MenuAssetsManager::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Singleton) QK_MenuAssetsManager();
}

void QK_MenuAssetsManager::destroy()
{
    deleteCategory(s_instance);
    s_instance = nullptr;
}

void QK_MenuAssetsManager::init()
{
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr;
    // Without a configuration the manager still becomes initialised, with no cache: isReady() is
    // then true and requests answer null.
    static const vector<MenuAssetsCacheParams> s_none;
    init(config ? config->m_menuAssetsParams : s_none);
}

void QK_MenuAssetsManager::init(const vector<MenuAssetsCacheParams>& _params)
{
    if (m_inited)
        return;
    if (WorldManager* worlds = WorldManager::getptr())
    {
        LoadWorldInfo info;
        info.m_bNodata = true;
        info.m_szUniqueName = String8("MenuAssetsWorld");
        // The world comes before the caches, because each takes the pointer in its constructor and
        // passes it to its assets.
        m_world = worlds->createAndLoadWorld(info);
    }
    for (const MenuAssetsCacheParams& params : _params)
    {
        // As an unsigned number a negative type becomes very large, so one comparison covers both
        // ends of the range.
        if (u32(params.m_assetsType) >= u32(MenuAssetType_Max) ||
            m_assetCaches.find(params.m_assetsType) != m_assetCaches.end())
            continue;
        QK_MenuAssetsCache* cache = new (MemoryId::mId_GameplayMisc) QK_MenuAssetsCache(m_world);
        if (!cache)
            continue;
        m_assetCaches[params.m_assetsType] = cache;
        cache->init(params);
    }
    m_inited = 1;
}

void QK_MenuAssetsManager::clear()
{
    // The caches go before the world, since their assets were built with a pointer to it.
    for (auto& entry : m_assetCaches)
        deleteCategory(entry.second);
    m_assetCaches.clear();
    if (m_world)
        if (WorldManager* worlds = WorldManager::getptr())
            worlds->deleteWorld(m_world);
    m_world = nullptr;
    m_inited = 0;
    m_readyLogged = 0;
}

void QK_MenuAssetsManager::update(f32 _dt)
{
    if (!m_inited)
        return;
    for (u32 type = 0; type < u32(MenuAssetType_Max); ++type)
        if (QK_MenuAssetsCache* cache = getCache(MenuAssetType(type)))
            cache->update(_dt);
    // Reported once; clear() resets the flag, so a new init() is reported again.
    if (!m_readyLogged && isReady())
    {
        m_readyLogged = 1;
        u32 defaults = 0;
        for (const auto& entry : m_assetCaches)
            defaults += entry.second ? u32(entry.second->m_defaultAssets.size()) : 0u;
        QAN_LOG_INFO("menu assets: ready, %u caches, %u default pictures settled", u32(m_assetCaches.size()),
                     defaults);
    }
}

bool QK_MenuAssetsManager::isReady() const
{
    if (!m_inited)
        return false;
    // One unsettled default in one cache holds back the requests for all types.
    for (const auto& entry : m_assetCaches)
        if (entry.second && !entry.second->isReady())
            return false;
    return true;
}

QK_MenuAssetsManager::QK_MenuAssetsCache* QK_MenuAssetsManager::getCache(MenuAssetType _type) const
{
    auto it = m_assetCaches.find(_type);
    return it != m_assetCaches.end() ? it->second : nullptr;
}

QK_MenuAsset* QK_MenuAssetsManager::requestMenuAsset(u64 _uniqueSongId, MenuAssetType _type,
                                                     IMenuAssetsClient* _client, const StringID& _pathFmt)
{
    // A type whose own defaults have settled still answers null while another type is loading, so
    // a caller that gets null may have to ask again later. The path and URL overloads have the
    // same gate.
    QK_MenuAssetsCache* cache = isReady() ? getCache(_type) : nullptr;
    return cache ? cache->requestAsset(_uniqueSongId, _client, _pathFmt) : nullptr;
}

QK_MenuAsset* QK_MenuAssetsManager::requestMenuAsset(const Path& _path, MenuAssetType _type,
                                                     IMenuAssetsClient* _client)
{
    QK_MenuAssetsCache* cache = isReady() ? getCache(_type) : nullptr;
    return cache ? cache->requestAsset(_path, _client) : nullptr;
}

QK_MenuAsset* QK_MenuAssetsManager::requestMenuAsset(const URL& _url, MenuAssetType _type,
                                                     IMenuAssetsClient* _client)
{
    QK_MenuAssetsCache* cache = isReady() ? getCache(_type) : nullptr;
    return cache ? cache->requestAsset(_url, _client) : nullptr;
}

bool QK_MenuAssetsManager::releaseMenuAsset(const QK_MenuAsset* _menuAsset, IMenuAssetsClient* _client)
{
    // The cache is found through the asset's own type, so the pointer must still lead to a living
    // asset. There is no isReady() gate here.
    QK_MenuAssetsCache* cache = _menuAsset ? getCache(_menuAsset->getType()) : nullptr;
    return cache && cache->releaseAsset(_menuAsset, _client);
}

QK_MenuAsset* QK_MenuAssetsManager::getDefaultAsset(MenuAssetType _type, const char* _name) const
{
    // Not held back by isReady(), so a default can be fetched while it is still loading.
    const QK_MenuAssetsCache* cache = getCache(_type);
    return cache ? cache->getDefaultAsset(_name) : nullptr;
}

bool QK_MenuAssetsManager::isStillPreparing(MenuAssetType _type) const
{
    const QK_MenuAssetsCache* cache = getCache(_type);
    return cache && cache->isStillPreparing();
}

void QK_MenuAssetsManager::clearCache(MenuAssetType _type)
{
    if (QK_MenuAssetsCache* cache = getCache(_type))
        cache->clearAssets();
}

Path QK_MenuAssetsManager::getAssetPath(MenuAssetType _type, const char* _name,
                                        const String8Patcher& _stringPatcher) const
{
    return getAssetPath(_type, StringID(_name), _stringPatcher);
}

Path QK_MenuAssetsManager::getAssetPath(MenuAssetType _type, const StringID& _name,
                                        const String8Patcher& _stringPatcher) const
{
    // An unknown type and an unknown format both answer an empty path.
    const QK_MenuAssetsCache* cache = getCache(_type);
    return cache ? cache->getAssetPath(_name, _stringPatcher) : Path();
}

bool QK_MenuAssetsManager::setMenuAssetTag(const QK_MenuAsset* _asset, const StringID& _tag)
{
    QK_MenuAssetsCache* cache = _asset ? getCache(_asset->getType()) : nullptr;
    return cache && cache->setMenuAssetTag(_asset, _tag);
}

} // namespace QAN
