#pragma once

#include "QK/gameplay/Managers/MenuAssets/QK_MenuAsset.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "core/container/map.h"
#include "core/strings/String8.h"

namespace QAN
{

class String8Patcher;

// The one place where menus ask for menu assets: one cache per asset type,
// configured by the game configuration, all in the world "MenuAssetsWorld".
// A cache shares an asset between the clients that ask for the same thing,
// keeps released assets for reuse and, once full, reuses the slot released
// longest ago. Requests answer null until every default asset has settled.
class QK_MenuAssetsManager
{
public:
    using MenuAssetsCacheParams = QK_GameManagerConfig_Template::MenuAssetsCacheParams;

    class QK_MenuAssetsCache : public IMenuAssetsClient
    {
    public:
        explicit QK_MenuAssetsCache(World* _world);
        ~QK_MenuAssetsCache() override;
        QK_MenuAssetsCache(const QK_MenuAssetsCache&) = delete;
        QK_MenuAssetsCache& operator=(const QK_MenuAssetsCache&) = delete;

        // A default asset that ends Broken counts as settled (with a data
        // error), so that a missing picture never holds the game's start.
        void assetNotify(const QK_MenuAsset* _asset) override;
        bool init(const MenuAssetsCacheParams& _params);
        bool isReady() const;
        void update(f32 _dt);
        QK_MenuAsset* requestAsset(u64 _songId, IMenuAssetsClient* _client, const StringID& _pathFmt);
        QK_MenuAsset* requestAsset(const Path& _path, IMenuAssetsClient* _client);
        QK_MenuAsset* requestAsset(const URL& _url, IMenuAssetsClient* _client);
        bool releaseAsset(const QK_MenuAsset* _asset, IMenuAssetsClient* _client);
        QK_MenuAsset* getDefaultAsset(const char* _name) const;
        bool setMenuAssetTag(const QK_MenuAsset* _asset, const StringID& _tag);
        Path getAssetPath(const StringID& _pathFmt, const String8Patcher& _patcher) const;
        bool isStillPreparing() const;
        void clearAssets();
        void destroy();
        // The index of the asset that answers the descriptor, or -1.
        s32 initMenuAsset(const QK_MenuAsset::MenuAssetDesc& _desc);
        s32 createNewAsset(const QK_MenuAsset::MenuAssetDesc& _desc);

        World* m_world;
        MenuAssetType m_assetType = MenuAssetType_Max;
        u32 m_maxAssets = 0;
        map<StringID, String8> m_assetPathFormats;
        vector<QK_MenuAsset*> m_menuAssets;
        map<StringID, QK_MenuAsset*> m_defaultAssets;
        u32 m_defaultAssetsReadyCount = 0;
        QK_MenuAsset* m_lastRequestedAsset = nullptr;

    private:
        QK_MenuAsset* answer(s32 _index);
        vector<const QK_MenuAsset*> m_settledDefaults;
    };

    QK_MenuAssetsManager() = default;
    virtual ~QK_MenuAssetsManager();
    QK_MenuAssetsManager(const QK_MenuAssetsManager&) = delete;
    QK_MenuAssetsManager& operator=(const QK_MenuAssetsManager&) = delete;

    static void create();
    static void destroy();

    // Once: the world, then the caches of the game configuration's entries
    // in order (a later entry for a type that has a cache is ignored).
    void init();
    void init(const vector<MenuAssetsCacheParams>& _params);
    void clear();
    void update(f32 _dt);
    bool isReady() const;
    QK_MenuAsset* requestMenuAsset(u64 _uniqueSongId, MenuAssetType _type, IMenuAssetsClient* _client,
                                   const StringID& _pathFmt);
    QK_MenuAsset* requestMenuAsset(const Path& _path, MenuAssetType _type, IMenuAssetsClient* _client);
    QK_MenuAsset* requestMenuAsset(const URL& _url, MenuAssetType _type, IMenuAssetsClient* _client);
    bool releaseMenuAsset(const QK_MenuAsset* _menuAsset, IMenuAssetsClient* _client);
    QK_MenuAsset* getDefaultAsset(MenuAssetType _type, const char* _name) const;
    bool isStillPreparing(MenuAssetType _type) const;
    void clearCache(MenuAssetType _type);
    Path getAssetPath(MenuAssetType _type, const char* _name, const String8Patcher& _stringPatcher) const;
    Path getAssetPath(MenuAssetType _type, const StringID& _name, const String8Patcher& _stringPatcher) const;
    bool setMenuAssetTag(const QK_MenuAsset* _asset, const StringID& _tag);
    QK_MenuAssetsCache* getCache(MenuAssetType _type) const;

    static QK_MenuAssetsManager* s_instance;

    World* m_world = nullptr;
    map<MenuAssetType, QK_MenuAssetsCache*> m_assetCaches;
    int m_inited = 0;

private:
    int m_readyLogged = 0;
};

} // namespace QAN
