// Menu assets, their caches and manager on a real world manager and loader
// thread, over actor templates the data cooker wrote, with a hand-set console
// clock for the release times.

#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetAsyncLoad.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetDownload.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetsManager.h"
#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch.h"
#include "QK/gameplay/Managers/QK_UIMenuMusicManager.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Transition.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModuleEvent_GVX.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/flow/CountingFlowNode.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Button_Shop.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverShop.h"
#include "QK/gameplay/Network/Shop/QK_ShopProduct.h"
#include "QK/gameplay/Managers/UI/QK_UIMusicFlow.h"
#include "engine/musicband/MusicbandTestSupport.h"
#include "engine/sound/musictrack/MusicTrackData.h"
#include "engine/sound/musictrack/MusicTrackPrefetch.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescComponent.h"
#include "engine/musicband/Block.h"
#include "engine/musicband/Brick.h"
#include "engine/musicband/MusicScore.h"

#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/Log.h"
#include "core/strings/String8Patcher.h"
#include "core/file/FileServer.h"
#include "engine/scene/Scene.h"
#include "core/misc/Platform.h"
#include "core/object/IDServer.h"
#include "core/serializer/BaseObjectFactory.h"
#include "core/system/ThreadInfo.h"
#include "engine/actors/Actor.h"
#include "engine/scene/Scene.h"
#include "engine/actors/components/MaterialGraphicComponent.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/display/TextureHttp.h"
#include "engine/factory/EngineBaseObjectFactory.h"
#include "engine/file/ContentAccessPolicy.h"
#include "engine/file/BundleManager.h"
#include "engine/file/FileTestSupport.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/ResourceTestSupport.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/scene/AliasManager.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldLogicLoaderRequest.h"
#include "engine/scene/WorldLogicLoaderThread.h"
#include "engine/scene/WorldManager.h"

#include "DataCook.h"
#include "engine/display/Texture.h"
#include "engine/display/TextureGFXAdapter.h"
#include "engine/file/HttpFile/WII/HTTPFileServiceProvider_Wii.h"
#include "online/shop/Wii/NetWorK/Wii/nhttp/NHTTP.h"
#include "platform/http/HttpTestServer.h"
#include "platform/http/http.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

std::string assetCookedName(const char* path)
{
    return std::string(FileServer::buildCookPath(Platform::current()).toString8().cStr()) + path + ".ckd";
}

// Four bare pictures and one with a material; "world/none.tpl" is never
// written.
class AssetData
{
public:
    static const AssetData& get()
    {
        static AssetData s_data;
        return s_data;
    }
    std::string root() const { return m_data.path() + "/"; }

private:
    AssetData()
    {
        std::vector<u8> bytes;
        std::string error;
        EXPECT_TRUE(QANTools::cookTemplate("class Actor_Template\n", QANTools::TemplateForm::Binary, bytes, error))
                << error;
        for (const char* name : {"world/a.tpl", "world/b.tpl", "world/c.tpl", "world/default.tpl"})
            m_data.write(assetCookedName(name), bytes);
        // A default cover that shows a picture: downloads put theirs into a
        // copy's material.
        EXPECT_TRUE(QANTools::cookTemplate("class Actor_Template\ncomponent MaterialGraphicComponent_Template disableLight=1\n",
                                           QANTools::TemplateForm::Binary, bytes, error))
                << error;
        m_data.write(assetCookedName("world/picture.tpl"), bytes);
    }
    QANTest::TempDirectory m_data;
};

class ManualConsoleClock : public SystemAdapter
{
public:
    f64 getTime() override { return m_now; }
    f64 m_now = 100.0;
};

// Records the status each notification reports.
class RecordingClient : public IMenuAssetsClient
{
public:
    void assetNotify(const QK_MenuAsset* asset) override { m_heard.push_back(asset->getStatus()); }
    std::vector<MenuAssetStatus> m_heard;
};

class MenuAssets : public testing::Test
{
protected:
    void SetUp() override
    {
        m_previousIndex = ThreadInfo::getThreadEngineIndex();
        ThreadInfo::registerThreadEngineIndex(0);
        u32 table[IdServer::ThreadsWithTable] = {};
        table[0] = 4096;
        table[8] = 4096;
        m_ids = std::make_unique<IdServer>(table);
        m_server.setDataRoot(String8(AssetData::get().root().c_str()));
        m_server.rebuildCookDepot(Platform::current());
        m_templates.enableModeBinary();
        m_factory = createBaseObjectFactory();
        m_resources.launchAsyncLoad();
        m_worlds = std::make_unique<WorldManager>();
        m_worlds->init();
        QK_MenuAssetsManager::create();
    }
    void TearDown() override
    {
        QK_MenuAssetsManager::destroy();
        m_worlds->prepareShutDown();
        m_worlds.reset();
        m_resources.stopAsyncLoad(0);
        destroyBaseObjectFactory(m_factory);
        m_ids.reset();
        if (m_previousIndex >= 0)
            ThreadInfo::registerThreadEngineIndex(m_previousIndex);
        else
            ThreadInfo::unregisterThreadEngineIndex();
    }

    void frame()
    {
        manager().update(0.1f);
        m_worlds->update(0.1f);
        if (WorldLogicLoaderThread* loader = m_worlds->getLoaderThread())
            loader->flush();
        m_worlds->endFrame();
        m_resources.synchronize(0.1f);
        EXPECT_TRUE(m_resources.waitUntilIdle(10000));
    }
    // Frames (updating the asset too) until it stores `wanted`; false when it never does.
    bool settle(QK_MenuAsset& asset, MenuAssetStatus wanted, int limit = 30)
    {
        for (int i = 0; i < limit && asset.m_status != wanted; ++i)
        {
            asset.update();
            frame();
        }
        return asset.m_status == wanted;
    }
    bool managerReady(int limit = 30)
    {
        for (int i = 0; i < limit && !manager().isReady(); ++i)
            frame();
        return manager().isReady();
    }
    static QK_MenuAssetsManager& manager() { return *QK_MenuAssetsManager::s_instance; }
    // One cache of the type: its limit, defaults by name.
    static QK_MenuAssetsManager::MenuAssetsCacheParams cache(MenuAssetType type, u32 limit,
                                                              std::initializer_list<std::pair<const char*, const char*>> defaults)
    {
        QK_MenuAssetsManager::MenuAssetsCacheParams params;
        params.m_assetsType = type;
        params.m_maxAssets = limit;
        params.m_assetPathFormats[StringID("cover")] = String8("<root_dir><song_name>/cover.tpl");
        for (const auto& d : defaults)
            params.m_defaultAssets[StringID(d.first)] = Path(d.second);
        return params;
    }
    void initCovers(u32 limit, const char* defaultPath = "world/default.tpl", const char* brokenPath = nullptr)
    {
        vector<QK_MenuAssetsManager::MenuAssetsCacheParams> params;
        params.push_back(cache(MenuAssetType_Cover, limit, {{"default", defaultPath}}));
        if (brokenPath)
            params.back().m_defaultAssets[StringID("broken")] = Path(brokenPath);
        manager().init(params);
    }

    QANTest::LoggedResourceTypes m_types;
    QAN_ThreadManager m_threads;
    FileServer m_server;
    BundleManager m_bundles;
    FileManager_QAN_WII m_files;
    TemplateDatabase m_templates;
    AliasManager m_aliases;
    std::unique_ptr<IdServer> m_ids;
    BaseObjectFactory* m_factory = nullptr;
    ResourceManager m_resources;
    std::unique_ptr<WorldManager> m_worlds;
    ManualConsoleClock m_clock;
    s32 m_previousIndex = -1;
};

} // namespace

TEST_F(MenuAssets, ClientsHearEveryChangeAtOnceAndALateJoinerAtTheNextUpdate)
{
    initCovers(4);
    ASSERT_TRUE(managerReady());
    QK_MenuAssetAsyncLoad asset(MenuAssetType_Cover, manager().m_world, StringID());
    RecordingClient first, late;
    ASSERT_TRUE(asset.init(QK_MenuAsset::MenuAssetDesc(Path("world/a.tpl"), &first)));
    EXPECT_EQ(asset.getStatus(), MenuAssetStatus_Set);
    ASSERT_TRUE(settle(asset, MenuAssetStatus_Ready));
    EXPECT_NE(asset.getActor(), nullptr);
    EXPECT_EQ(first.m_heard, (std::vector<MenuAssetStatus>{MenuAssetStatus_Preparing, MenuAssetStatus_Ready}))
            << "each change once, as it happens";
    asset.addClient(&late);
    EXPECT_TRUE(late.m_heard.empty()) << "not at once";
    asset.update();
    EXPECT_EQ(late.m_heard, (std::vector<MenuAssetStatus>{MenuAssetStatus_Ready}));
    asset.update();
    EXPECT_EQ(late.m_heard.size(), 1u) << "never twice the same status";

    // The last client leaving a Ready asset keeps its picture, with the time.
    m_clock.m_now = 123.5;
    EXPECT_TRUE(asset.removeClient(&first));
    EXPECT_FALSE(asset.removeClient(&first));
    EXPECT_TRUE(asset.removeClient(&late));
    EXPECT_EQ(asset.getStatus(), MenuAssetStatus_Free);
    EXPECT_NE(asset.getActor(), nullptr);
    EXPECT_DOUBLE_EQ(asset.getReleasedTime(), 123.5);
    asset.addClient(&first);
    EXPECT_DOUBLE_EQ(asset.getReleasedTime(), -1.0);
}

TEST_F(MenuAssets, PreparingAbandonedMissingBrokenAndOneSerialisationForEveryDuplicate)
{
    initCovers(4);
    ASSERT_TRUE(managerReady());
    RecordingClient client;
    // The last client leaving while it loads: back to a free slot.
    QK_MenuAssetAsyncLoad loading(MenuAssetType_Cover, manager().m_world, StringID());
    ASSERT_TRUE(loading.init(QK_MenuAsset::MenuAssetDesc(Path("world/b.tpl"), &client)));
    loading.update();
    ASSERT_EQ(loading.m_status, MenuAssetStatus_Preparing);
    EXPECT_TRUE(loading.removeClient(&client));
    EXPECT_EQ(loading.getStatus(), MenuAssetStatus_NA);
    EXPECT_EQ(loading.getActor(), nullptr);
    // A file that is not there: Broken, nothing spawned.
    QK_MenuAssetAsyncLoad missing(MenuAssetType_Cover, manager().m_world, StringID());
    ASSERT_TRUE(missing.init(QK_MenuAsset::MenuAssetDesc(Path("world/none.tpl"), &client)));
    missing.update();
    EXPECT_EQ(missing.getStatus(), MenuAssetStatus_Broken);
    EXPECT_EQ(missing.getActor(), nullptr);
    EXPECT_EQ(client.m_heard.back(), MenuAssetStatus_Broken);
    // Two copies of a Ready picture read one serialised form.
    QK_MenuAssetAsyncLoad ready(MenuAssetType_Cover, manager().m_world, StringID());
    ASSERT_TRUE(ready.init(QK_MenuAsset::MenuAssetDesc(Path("world/c.tpl"), &client)));
    ASSERT_TRUE(settle(ready, MenuAssetStatus_Ready));
    for (int copy = 0; copy < 2; ++copy)
    {
        SpawnActorInfo info;
        info.m_sceneRef = manager().m_world->getRootScene()->getRef();
        Actor* duplicate = ready.duplicateActor(info);
        ASSERT_NE(duplicate, nullptr);
        EXPECT_NE(duplicate, ready.getActor());
    }
    EXPECT_EQ(ready.getSerialisationCount(), 1u);
}

TEST_F(MenuAssets, DescriptorsMatchBySongAndFormatOrByPath)
{
    QK_MenuAssetAsyncLoad song(MenuAssetType_Cover, nullptr, StringID("cover"));
    song.m_songID = 0x0000000512345678ull;
    RecordingClient client;
    struct Case
    {
        QK_MenuAsset::MenuAssetDesc desc;
        bool equal;
    };
    const Case cases[] = {
            {QK_MenuAsset::MenuAssetDesc(0x0000000512345678ull, &client, StringID("cover")), true},
            {QK_MenuAsset::MenuAssetDesc(0x0000000512345678ull, &client, StringID("expand")), false},
            {QK_MenuAsset::MenuAssetDesc(0x0000000512345679ull, &client, StringID("cover")), false},
            {QK_MenuAsset::MenuAssetDesc(URL("https://a/b.png"), &client), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(song.isEqual(c.desc), c.equal);
    QK_MenuAssetAsyncLoad byPath(MenuAssetType_Cover, nullptr, StringID());
    EXPECT_FALSE(byPath.isEqual(QK_MenuAsset::MenuAssetDesc(Path(), &client))) << "an empty path matches nothing";
    byPath.m_path = Path("world/a.tpl");
    EXPECT_TRUE(byPath.isEqual(QK_MenuAsset::MenuAssetDesc(Path("world/a.tpl"), &client)));
    EXPECT_FALSE(byPath.isEqual(QK_MenuAsset::MenuAssetDesc(Path("world/b.tpl"), &client)));
}

TEST_F(MenuAssets, CachesShareFillReuseTheOldestReleasedAndSwapKinds)
{
    initCovers(2);
    RecordingClient one, two, three;
    EXPECT_EQ(manager().requestMenuAsset(Path("world/a.tpl"), MenuAssetType_Cover, &one), nullptr)
            << "nothing before the defaults are in";
    ASSERT_TRUE(managerReady());
    QK_MenuAsset* a = manager().requestMenuAsset(Path("world/a.tpl"), MenuAssetType_Cover, &one);
    QK_MenuAsset* b = manager().requestMenuAsset(Path("world/b.tpl"), MenuAssetType_Cover, &two);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(manager().requestMenuAsset(Path("world/a.tpl"), MenuAssetType_Cover, &three), a) << "shared";
    EXPECT_EQ(a->getClients().size(), 2u);
    EXPECT_EQ(manager().requestMenuAsset(Path("world/c.tpl"), MenuAssetType_Cover, &three), nullptr)
            << "full of held assets";
    // Both released, b first: c takes b's slot.
    m_clock.m_now = 10.0;
    EXPECT_TRUE(manager().releaseMenuAsset(b, &two));
    m_clock.m_now = 20.0;
    EXPECT_TRUE(manager().releaseMenuAsset(a, &one));
    EXPECT_TRUE(manager().releaseMenuAsset(a, &three));
    QK_MenuAsset* c = manager().requestMenuAsset(Path("world/c.tpl"), MenuAssetType_Cover, &three);
    EXPECT_EQ(c, b);
    EXPECT_EQ(manager().getCache(MenuAssetType_Cover)->m_menuAssets.size(), 2u);
    // A download into a full cache deletes the free load and appends.
    QK_MenuAsset* d = manager().requestMenuAsset(URL("https://pictures.test/d.png"), MenuAssetType_Cover, &one);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getMode(), MenuAssetMode_Download);
    const vector<QK_MenuAsset*>& assets = manager().getCache(MenuAssetType_Cover)->m_menuAssets;
    ASSERT_EQ(assets.size(), 2u);
    EXPECT_EQ(assets[1], d);
    EXPECT_EQ(assets[0], c);
    EXPECT_TRUE(manager().isStillPreparing(MenuAssetType_Cover));
    EXPECT_EQ(manager().requestMenuAsset(Path("world/a.tpl"), MenuAssetType_Popup, &one), nullptr) << "no such cache";
}

TEST_F(MenuAssets, ABrokenDefaultSettlesAndALaterEntryOfATypeIsIgnored)
{
    vector<QK_MenuAssetsManager::MenuAssetsCacheParams> params;
    params.push_back(cache(MenuAssetType_Cover, 2, {{"default", "world/default.tpl"}, {"broken", "world/none.tpl"}}));
    params.push_back(cache(MenuAssetType_Cover, 9, {{"default", "world/a.tpl"}}));
    params.push_back(cache(MenuAssetType_Popup, 1, {}));
    {
        LogSilencer silence;
        manager().init(params);
        EXPECT_TRUE(managerReady()) << "a missing default must not hold the start";
        EXPECT_GE(silence.count(), 1u) << "the data error is reported";
    }
    EXPECT_EQ(manager().getCache(MenuAssetType_Cover)->m_maxAssets, 2u);
    EXPECT_EQ(manager().getDefaultAsset(MenuAssetType_Cover, "broken")->getStatus(), MenuAssetStatus_Broken);
    EXPECT_EQ(manager().getDefaultAsset(MenuAssetType_Cover, "default")->getStatus(), MenuAssetStatus_Ready);
    String8Patcher patcher;
    patcher.addPatch(String8("<root_dir>"), String8("world/qk5/"));
    patcher.addPatch(String8("<song_name>"), String8("Song"));
    EXPECT_EQ(manager().getAssetPath(MenuAssetType_Cover, "cover", patcher), Path("world/qk5/Song/cover.tpl"));
    EXPECT_TRUE(manager().getAssetPath(MenuAssetType_Cover, "other", patcher).isEmpty());
}

namespace
{

Resource* createFetchedPicture(const URI& uri)
{
    return new (MemoryId::mId_Resource) TextureHttp(uri);
}

// Fetched pictures on the allow-list of one host whose fetches all fail
// (no network library is started in this test).
class MenuAssetDownloads : public MenuAssets
{
protected:
    void SetUp() override
    {
        MenuAssets::SetUp();
        ResourceLoader::registerCreator(ResourceType_TextureHttp, &createFetchedPicture);
        ContentAccessPolicy::setAllowedHosts("pictures.test");
        initCovers(4, defaultCover(), brokenCover());
        ASSERT_TRUE(managerReady());
    }
    void TearDown() override
    {
        ContentAccessPolicy::setAllowedHosts("");
        MenuAssets::TearDown();
        ResourceLoader::registerCreator(ResourceType_TextureHttp, nullptr);
    }
    virtual const char* defaultCover() const { return "world/default.tpl"; }
    virtual const char* brokenCover() const { return nullptr; }
    // Frames at the current console time until the asset's fetch failed.
    bool fetchFails(QK_MenuAssetDownload& asset)
    {
        for (int i = 0; i < 50; ++i)
        {
            const Resource* resource = asset.m_resource.getResource();
            if (resource && resource->hasError())
                return true;
            frame();
        }
        return false;
    }
    // From a first fetch started at console time 100: each failure waits 1,
    // 2, then 4 seconds for the next try, none earlier, and the failure after
    // the last try leaves the asset Broken without an actor.
    void expectRetriesThenBroken(QK_MenuAssetDownload& asset, const RecordingClient& client)
    {
        const f64 retryAt[] = {101.0, 103.0, 107.0};
        for (u32 retry = 0; retry < QK_MenuAssetDownload::MAX_RETRIES; ++retry)
        {
            SCOPED_TRACE(retry);
            ASSERT_TRUE(fetchFails(asset));
            asset.update();
            EXPECT_DOUBLE_EQ(asset.m_nextRetryTime, retryAt[retry]);
            m_clock.m_now = retryAt[retry] - 0.01;
            asset.update();
            EXPECT_EQ(asset.m_retryCount, retry) << "not before its time";
            m_clock.m_now = retryAt[retry];
            asset.update();
            EXPECT_EQ(asset.m_retryCount, retry + 1);
            EXPECT_EQ(asset.getStatus(), MenuAssetStatus_Preparing);
        }
        ASSERT_TRUE(fetchFails(asset));
        asset.update();
        asset.update();
        EXPECT_EQ(asset.getStatus(), MenuAssetStatus_Broken);
        ASSERT_FALSE(client.m_heard.empty());
        EXPECT_EQ(client.m_heard.back(), MenuAssetStatus_Broken);
        EXPECT_EQ(asset.getActor(), nullptr);
    }
};

} // namespace

TEST_F(MenuAssetDownloads, OnlyHttpsFromAllowedHostsIsFetched)
{
    struct Case
    {
        const char* url;
        bool accepted;
    };
    const Case cases[] = {{"https://pictures.test/a.png", true},
                          {"HTTPS://pictures.test/a.png", true},
                          {"http://pictures.test/a.png", false},
                          {"https://other.test/a.png", false},
                          {"https://user@pictures.test/a.png", false},
                          {"ftp://pictures.test/a.png", false}};
    for (const Case& c : cases)
        EXPECT_EQ(QK_MenuAssetDownload::isUrlAccepted(URL(c.url)), c.accepted) << c.url;
    // A refused address ends Broken at once, with nothing fetched.
    LogSilencer quiet;
    RecordingClient client;
    QK_MenuAsset* plain = manager().requestMenuAsset(URL("http://pictures.test/a.png"), MenuAssetType_Cover, &client);
    ASSERT_NE(plain, nullptr);
    plain->update();
    EXPECT_EQ(plain->getStatus(), MenuAssetStatus_Broken);
    EXPECT_FALSE(static_cast<QK_MenuAssetDownload*>(plain)->m_resource.isValid());
    EXPECT_EQ(plain->getActor(), nullptr);
}

TEST_F(MenuAssetDownloads, AFailedFetchIsTriedAgainLaterEachTimeThenBroken)
{
    LogSilencer quiet;
    RecordingClient client;
    auto* asset = static_cast<QK_MenuAssetDownload*>(
            manager().requestMenuAsset(URL("https://pictures.test/gone.png"), MenuAssetType_Cover, &client));
    ASSERT_NE(asset, nullptr);
    m_clock.m_now = 100.0;
    asset->update();
    ASSERT_EQ(asset->getStatus(), MenuAssetStatus_Preparing);
    expectRetriesThenBroken(*asset, client);
}

namespace
{

// The same downloads for real: a test authority and a server certificate
// made by openssl, Python's https server on 127.0.0.1 serving pictures made
// by ImageMagick, the HTTP client trusting the test authority only through
// its extra CA file, and a device recording the textures it is given.
class MenuAssetHttpsDownloads : public MenuAssetDownloads
{
protected:
    void SetUp() override
    {
        m_previousComponents = ActorComponent::getComponentsFactory();
        m_previousTemplates = ActorComponent_Template::getTemplatesFactory();
        m_components.RegisterObject<MaterialGraphicComponent>();
        m_componentTemplates.RegisterObject<MaterialGraphicComponent_Template>();
        ActorComponent::setComponentsFactory(&m_components);
        ActorComponent_Template::setTemplatesFactory(&m_componentTemplates);
        MenuAssetDownloads::SetUp();
        Texture::registerResourceClass();
        NHTTP::Startup();
        ASSERT_TRUE(NHTTP::IsInitialized());
        http::setIdleTimeoutMilliseconds(5000);
        TextureHttp::setFetchTimeoutMs(5000);
        ContentAccessPolicy::setAllowedHosts("127.0.0.1");
        ASSERT_TRUE(QANTest::makeTestCertificates(m_keys.path()));
        ASSERT_TRUE(http::setExtraCaFile((m_keys.path() + "/ca.pem").c_str()));
        writeSite();
        m_server = std::make_unique<QANTest::PythonHttpServer>(m_site.path(), m_keys.path() + "/server.pem",
                                                               m_keys.path() + "/server.key");
        ASSERT_TRUE(m_server->running());
    }
    void TearDown() override
    {
        m_server.reset();
        http::setExtraCaFile(nullptr);
        TextureHttp::setFetchTimeoutMs(TextureHttp::DefaultFetchTimeoutMs);
        http::setIdleTimeoutMilliseconds(30000);
        NHTTP::Cleanup();
        MenuAssetDownloads::TearDown();
        ResourceLoader::registerCreator(ResourceType_Texture, nullptr);
        ResourceLoader::registerEmptyImageCreator(nullptr);
        ActorComponent::setComponentsFactory(m_previousComponents);
        ActorComponent_Template::setTemplatesFactory(m_previousTemplates);
    }
    const char* defaultCover() const override { return "world/picture.tpl"; }
    const char* brokenCover() const override { return "world/picture.tpl"; }

    // pic.png: 64 x 32; huge.png: the same bytes whose header (with its
    // checksum mended) claims 20000 x 20000; big.png: one byte over the
    // download cap. missing.png is never written.
    void writeSite()
    {
        const std::string pic = m_site.path() + "/pic.png";
        const std::string command = "convert-im6.q16 -size 64x32 xc:'#336699' PNG32:" + pic + " 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(pic, std::ios::binary);
        std::vector<u8> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(png.size(), 33u);
        for (u32 i = 0; i < 4; ++i)
        {
            png[16 + i] = u8((20000u >> (24 - 8 * i)) & 0xFF);
            png[20 + i] = u8((20000u >> (24 - 8 * i)) & 0xFF);
        }
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), png.data() + 12, 17);
        for (u32 i = 0; i < 4; ++i)
            png[29 + i] = u8((crc >> (24 - 8 * i)) & 0xFF);
        m_site.write("huge.png", png);
        m_site.write("big.png", std::vector<u8>(TextureHttp::MaxDownloadBytes + 1, 0x42));
    }
    // The asset asked for at console time 100 and updated once.
    std::unique_ptr<QK_MenuAssetDownload> start(const std::string& url, RecordingClient& client)
    {
        auto asset = std::make_unique<QK_MenuAssetDownload>(MenuAssetType_Cover, manager().m_world);
        EXPECT_TRUE(asset->init(QK_MenuAsset::MenuAssetDesc(URL(url.c_str()), &client)));
        m_clock.m_now = 100.0;
        asset->update();
        return asset;
    }

    ObjectFactory m_components{"PictureComponents"};
    ObjectFactory m_componentTemplates{"PictureComponentTemplates"};
    ObjectFactory* m_previousComponents = nullptr;
    ObjectFactory* m_previousTemplates = nullptr;
    QANTest::TempDirectory m_keys;
    QANTest::TempDirectory m_site;
    std::unique_ptr<QANTest::PythonHttpServer> m_server;
    DisplayTest::TextureGFXAdapter m_adapter;
    HTTPFileServiceProvider_Wii m_provider;
};

} // namespace

TEST_F(MenuAssetHttpsDownloads, APictureBecomesReadyOnACopyOfTheDefaultCover)
{
    RecordingClient client;
    QK_MenuAsset* asset =
            manager().requestMenuAsset(URL(m_server->url("/pic.png").c_str()), MenuAssetType_Cover, &client);
    ASSERT_NE(asset, nullptr);
    ASSERT_TRUE(settle(*asset, MenuAssetStatus_Ready, 100));
    EXPECT_EQ(client.m_heard, (std::vector<MenuAssetStatus>{MenuAssetStatus_Preparing, MenuAssetStatus_Ready}));
    const Actor* model = manager().getDefaultAsset(MenuAssetType_Cover, "default")->getActor();
    ASSERT_NE(model, nullptr);
    ASSERT_NE(asset->getActor(), nullptr);
    EXPECT_NE(asset->getActor(), model) << "a copy, the default itself stays";
    EXPECT_EQ(asset->getActor()->getTemplate(), model->getTemplate());
    const auto* picture = dynamic_cast<TextureHttp*>(static_cast<QK_MenuAssetDownload*>(asset)->m_resource.getResource());
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture->getTexture(), nullptr);
    EXPECT_EQ(picture->getTexture()->getSizeX(), 64u);
    EXPECT_EQ(picture->getTexture()->getSizeY(), 32u);
    EXPECT_EQ(m_adapter.m_loadsFromMemory, 1u);
    EXPECT_EQ(m_adapter.m_firstPixel, (std::vector<u8>{0x33, 0x66, 0x99, 0xFF}));
    // The picture is what the copy's material holds and draws; the
    // default's stays without it.
    const auto* material = asset->getActor()->GetComponent<MaterialGraphicComponent>();
    ASSERT_NE(material, nullptr);
    ASSERT_NE(material->getMaterial(), nullptr);
    EXPECT_EQ(material->getMaterial()->m_texSet.getTextureResID(TEXSET_ID_DIFFUSE).getResource(), picture);
    EXPECT_EQ(material->getMaterial()->m_texSet.getTexture(TEXSET_ID_DIFFUSE), picture->getTexture());
    const auto* modelMaterial = model->GetComponent<MaterialGraphicComponent>();
    ASSERT_NE(modelMaterial, nullptr);
    const GFX_MATERIAL* kept = modelMaterial->getMaterial();
    EXPECT_TRUE(!kept || kept->m_texSet.getTexture(TEXSET_ID_DIFFUSE) == nullptr);
}

TEST_F(MenuAssetHttpsDownloads, RefusedAndFailedDownloadsEndBrokenWithNothingDecoded)
{
    LogSilencer quiet;
    const std::string secure = m_server->url("/pic.png");
    const std::string port = secure.substr(secure.rfind(':'));
    // Refused before anything is fetched: a plain address of the same server
    // and a host off the list (the certificate would not match it either).
    for (const std::string& url : {"http://127.0.0.1" + port, "https://localhost" + port})
    {
        RecordingClient client;
        auto asset = start(url, client);
        asset->update();
        EXPECT_EQ(asset->getStatus(), MenuAssetStatus_Broken) << url;
        EXPECT_FALSE(asset->m_resource.isValid()) << url;
        EXPECT_EQ(client.m_heard.back(), MenuAssetStatus_Broken) << url;
    }
    // Fetched but failing each time: not found, a body over the cap refused
    // by its announced length, and a header over the pixel cap refused before
    // the decoder sees it. Each is tried again at the same console times.
    for (const char* path : {"/missing.png", "/big.png", "/huge.png"})
    {
        SCOPED_TRACE(path);
        RecordingClient client;
        auto asset = start(m_server->url(path), client);
        ASSERT_EQ(asset->getStatus(), MenuAssetStatus_Preparing);
        ASSERT_NE(asset->m_resource.getResource(), nullptr);
        EXPECT_FALSE(asset->m_resource.getResource()->getURI().isLocal()) << "fetched, not looked up as a file";
        expectRetriesThenBroken(*asset, client);
        EXPECT_EQ(asset->m_retryCount, QK_MenuAssetDownload::MAX_RETRIES);
    }
    EXPECT_EQ(m_adapter.m_loadsFromMemory, 0u);
}

namespace
{

// A shop cover whose picture element is a material quad of the test's world
// and whose tape labels are recorded.
class PictureCoverShop : public QK_UIWidgetGroupMenu_CoverShop
{
public:
    void playUITapeLabel(const String8& label, bool /*onBrick*/) override { m_played.push_back(label.cStr()); }
    std::vector<std::string> m_played;
};

const Texture* diffuseOf(const Actor* actor)
{
    const auto* material = actor ? actor->GetComponent<MaterialGraphicComponent>() : nullptr;
    return material && material->getMaterial() ? material->getMaterial()->m_texSet.getTexture(TEXSET_ID_DIFFUSE)
                                               : nullptr;
}

} // namespace

TEST_F(MenuAssetHttpsDownloads, AShopCoverShowsItsProductsFetchedPictureOrBroken)
{
    SpawnActorInfo info;
    info.m_sceneRef = manager().m_world->getRootScene()->getRef();
    Actor* picture = manager().getDefaultAsset(MenuAssetType_Cover, "default")->duplicateActor(info);
    ASSERT_NE(picture, nullptr);
    PictureCoverShop cover;
    cover.m_targetCover = picture;
    auto settleCover = [&](MenuAssetStatus wanted) {
        for (int i = 0; i < 100 && cover.m_menuAssetCover && cover.m_menuAssetCover->getStatus() != wanted; ++i)
            frame();
        return cover.m_menuAssetCover && cover.m_menuAssetCover->getStatus() == wanted;
    };

    // A downloadable product's picture, fetched by its address, ends on the
    // cover's picture element and ends its loading animation.
    QK_ShopProduct song;
    song.m_isDlc = 1;
    song.m_coverURL = String8(m_server->url("/pic.png").c_str());
    cover.setShopProduct(&song, 0);
    ASSERT_NE(cover.m_menuAssetCover, nullptr);
    EXPECT_EQ(cover.m_menuAssetCover->getMode(), MenuAssetMode_Download);
    cover.m_played.clear();
    ASSERT_TRUE(settleCover(MenuAssetStatus_Ready));
    const auto* fetched = dynamic_cast<TextureHttp*>(
            static_cast<QK_MenuAssetDownload*>(cover.m_menuAssetCover)->m_resource.getResource());
    ASSERT_NE(fetched, nullptr);
    ASSERT_NE(fetched->getTexture(), nullptr);
    EXPECT_EQ(diffuseOf(picture), fetched->getTexture());
    ASSERT_FALSE(cover.m_played.empty());
    EXPECT_EQ(cover.m_played.back(), "LOADING_OFF");

    // Another product whose picture is gone: the first picture is given back
    // at once (the element shows the default), and once the fetches have
    // failed the element shows the "broken" picture and the loading ends.
    LogSilencer quiet;
    QK_ShopProduct gone = song;
    gone.m_coverURL = String8(m_server->url("/missing.png").c_str());
    m_clock.m_now = 100.0;
    cover.setShopProduct(&gone, 0);
    EXPECT_NE(diffuseOf(picture), fetched->getTexture());
    cover.m_played.clear();
    for (int step = 0; step < 8 && cover.m_menuAssetCover->getStatus() != MenuAssetStatus_Broken; ++step)
    {
        m_clock.m_now += 4.0;
        settleCover(MenuAssetStatus_Broken);
    }
    ASSERT_EQ(cover.m_menuAssetCover->getStatus(), MenuAssetStatus_Broken);
    ASSERT_FALSE(cover.m_played.empty());
    EXPECT_EQ(cover.m_played.back(), "LOADING_OFF") << "the broken picture was put on the element";

    // A product with no picture address asks for nothing.
    QK_ShopProduct bare = song;
    bare.m_coverURL = String8();
    cover.setShopProduct(&bare, 0);
    EXPECT_EQ(cover.m_menuAssetCover, nullptr);
    cover.setShopProduct(nullptr, 0);
}

namespace
{

// The menu music manager over empty music scenes (no configuration names
// them) whose track data the test registers with a conductor driven by a
// fake music-track manager.
class MenuMusicManager : public MenuAssets
{
protected:
    void SetUp() override
    {
        MenuAssets::SetUp();
        m_tracks = new (MemoryId::mId_AudioEngine) QANTest::FakeMusicTrackManager();
        m_sound.adoptMusicTrackManager(m_tracks);
        m_music = std::make_unique<QK_UIMenuMusicManager>();
        for (int i = 0; i < 4 && !m_music->isLoaded(); ++i)
            m_music->update();
        ASSERT_TRUE(m_music->isLoaded());
        for (const char* id : {"music_startpage", "music_score", "music_scorejingle1"})
            give(id, 0, 16);
    }
    void TearDown() override
    {
        m_music.reset();
        for (auto& entry : m_registered)
            m_conductor.unregisterSceneData<MusicTrackData>(entry);
        MenuAssets::TearDown();
    }
    void give(const char* id, s32 start, s32 end)
    {
        auto data = std::make_unique<MusicTrackData>();
        data->m_structure.m_startBeat = start;
        data->m_structure.m_endBeat = end;
        const ObjectRef scene = m_music->getSceneBatch(String8(id))->getSceneUID();
        ASSERT_TRUE(scene.isValid()) << id;
        m_conductor.registerSceneData<MusicTrackData>(scene, data.get());
        m_registered.push_back(scene);
        m_data.push_back(std::move(data));
    }
    ObjectRef scene(const char* id) const { return m_music->getSceneBatch(String8(id))->getSceneUID(); }
    const vector<QK_UIMusicFlow::ActiveBlock>& blocks() const { return m_music->m_musicFlow->m_activeBlocks; }

    SoundManager m_sound;
    QANTest::FakeMusicTrackManager* m_tracks = nullptr;
    Conductor m_conductor;
    std::unique_ptr<QK_UIMenuMusicManager> m_music;
    std::vector<std::unique_ptr<MusicTrackData>> m_data;
    std::vector<ObjectRef> m_registered;
};

} // namespace

TEST_F(MenuMusicManager, TheStartPageTwiceKeepsItsMusicAndARecapQueuesItsMusicBehindTheJingle)
{
    EXPECT_EQ(m_music->m_sceneBatches.size(), 20u);
    m_music->enterPause();
    EXPECT_TRUE(blocks().empty()) << "a music without track data is not heard";
    EXPECT_FALSE(m_music->m_started);
    m_music->enterStartPage();
    ASSERT_EQ(blocks().size(), 1u);
    EXPECT_TRUE(m_music->m_started);
    EXPECT_EQ(blocks()[0].m_sceneUID, scene("music_startpage"));
    m_music->enterStartPage();
    EXPECT_EQ(blocks().size(), 1u) << "the playing song goes on";
    // No players: no jingle, and the recap music becomes the looping song.
    m_music->enterScoreRecap(0, QK_UIMenuMusicManager::RecapMode_Classic);
    EXPECT_EQ(blocks().size(), 1u);
    EXPECT_EQ(m_music->m_musicFlow->m_defaultScene, scene("music_score"));
    // One player: the jingle now (at beat 0 it takes the start page's
    // place), the recap music stays the default.
    m_music->enterScoreRecap(1, QK_UIMenuMusicManager::RecapMode_Classic);
    ASSERT_EQ(blocks().size(), 1u);
    EXPECT_EQ(blocks()[0].m_sceneUID, scene("music_scorejingle1"));
    EXPECT_EQ(m_music->m_musicFlow->m_defaultScene, scene("music_score"));
    // A battle recap without its music changes nothing more.
    m_music->enterScoreRecap(0, QK_UIMenuMusicManager::RecapMode_Battle);
    EXPECT_EQ(m_music->m_musicFlow->m_defaultScene, scene("music_score"));
    // The lobby only swaps the low-pass mixes.
    m_music->enterLobby();
    ASSERT_EQ(blocks().size(), 1u);
    EXPECT_EQ(blocks()[0].m_sceneUID, scene("music_scorejingle1"));
    m_music->stopMusic();
    EXPECT_FALSE(m_music->m_started);
    EXPECT_FALSE(m_music->m_musicFlow->m_defaultScene.isValid());
}

TEST_F(MenuMusicManager, AWorkoutRecapAfterASongStartsItsMusicWhenNothingIsQueued)
{
    give("music_sweat_score_short", 0, 16);
    // Before the song: the menu music is stopped; during it the conductor
    // takes the menu score away, which empties the flow.
    m_music->enterStartPage();
    m_music->stopMusic();
    m_music->m_musicFlow->reset();
    ASSERT_FALSE(m_music->m_musicFlow->hasQueuedMusic());
    m_music->enterScoreRecap(0, QK_UIMenuMusicManager::RecapMode_SweatShort);
    ASSERT_EQ(blocks().size(), 1u) << "the recap music is queued, not left waiting for an end that never comes";
    EXPECT_EQ(blocks()[0].m_sceneUID, scene("music_sweat_score_short"));
    EXPECT_EQ(m_music->m_musicFlow->m_defaultScene, scene("music_sweat_score_short"));
    EXPECT_TRUE(m_music->m_started);
    // With music still queued, the recap music only becomes the default.
    m_music->enterStartPage();
    m_music->enterScoreRecap(0, QK_UIMenuMusicManager::RecapMode_Classic);
    ASSERT_EQ(blocks().size(), 1u);
    EXPECT_EQ(blocks()[0].m_sceneUID, scene("music_startpage"));
    EXPECT_EQ(m_music->m_musicFlow->m_defaultScene, scene("music_score"));
}

TEST_F(MenuMusicManager, PrefetchesOfTheMenuMusicsAndPreviewsAreGivenBack)
{
    MusicTrackPrefetchManager& prefetches = m_tracks->getPrefetchManager();
    give("music_qktv", 0, 16);
    m_music->update();
    // Of the eleven, only the two musics with track data.
    EXPECT_EQ(m_music->m_menuPrefetches.size(), 2u);
    EXPECT_EQ(prefetches.getPrefetchCount(), 2u);
    m_music->update();
    EXPECT_EQ(m_music->m_menuPrefetches.size(), 2u) << "asked for once";
    // A song whose audio scene is gone still gives its preview back.
    QK_SongDatabaseEntry song;
    MusicTrackData preview;
    m_music->m_prefetchMap[&song] = prefetches.requestPrefetch(&preview, 4.0f);
    EXPECT_EQ(prefetches.getPrefetchCount(), 3u);
    m_music->unloadPreviewPrefetch(&song);
    EXPECT_TRUE(m_music->m_prefetchMap.empty());
    EXPECT_EQ(prefetches.getPrefetchCount(), 2u);
    m_music->unloadPreviewPrefetch(&song);
    m_music.reset();
    EXPECT_EQ(prefetches.getPrefetchCount(), 0u);
}

// The main menu's shop button starts the shop's music when it lights from
// rest or from the focus, and on no other change of state (lit from the
// pressed state, the music already chosen stays).
TEST_F(MenuMusicManager, TheShopButtonStartsTheShopMusicOnlyWhenItLightsFromRestOrFocus)
{
    // The button reaches the game's own manager, over the same empty scenes.
    QK_UIMenuMusicManager::create();
    QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr();
    for (int i = 0; i < 4 && !music->isLoaded(); ++i)
        music->update();
    ASSERT_TRUE(music->isLoaded());
    const ObjectRef shopScene = music->getSceneBatch(String8("music_shop"))->getSceneUID();
    ASSERT_TRUE(shopScene.isValid());
    MusicTrackData shopTrack;
    shopTrack.m_structure.m_startBeat = 0;
    shopTrack.m_structure.m_endBeat = 16;
    m_conductor.registerSceneData<MusicTrackData>(shopScene, &shopTrack);

    const EWidgetStateID states[] = {ST_Enabled, ST_Focused,  ST_Highlighted, ST_Selected,
                                     ST_Disabled, ST_Checked, ST_Unchecked};
    QK_UIWidgetGroupMenu_Button_Shop button;
    u32 started = 0;
    for (EWidgetStateID from : states)
        for (EWidgetStateID to : states)
        {
            music->stopMusic();
            music->m_musicFlow->reset();
            button.triggerTransition(from, to);
            const bool expected = (from == ST_Enabled || from == ST_Focused) && to == ST_Highlighted;
            const auto& playing = music->m_musicFlow->m_activeBlocks;
            EXPECT_EQ(!playing.empty(), expected) << from << " -> " << to;
            if (!playing.empty())
            {
                EXPECT_EQ(playing[0].m_sceneUID, shopScene);
                ++started;
            }
        }
    EXPECT_EQ(started, 2u);
    m_conductor.unregisterSceneData<MusicTrackData>(shopScene);
    QK_UIMenuMusicManager::destroy();
}

TEST_F(MenuMusicManager, SongPreviewsLoopTheirPreLobbyRangeOrFromBeat100For32)
{
    // A song's audio batch: here one of the manager's own, given track data.
    give("music_coverflow", 0, 200);
    struct Case
    {
        bool previews;
        s32 localStart, duration, defaultStart;
        u32 defaultDuration;
        size_t prefetches;
    };
    const Case cases[] = {{false, 100, 32, 100, 32, 0}, {true, 40, 56, 32, 64, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.previews);
        QK_SongDescTemplate tpl;
        if (c.previews)
        {
            QK_SongDescTemplate::AudioPreview coverflow, prelobby;
            coverflow.m_name = StringID("coverflow");
            coverflow.m_start = 40;
            coverflow.m_end = 72;
            prelobby.m_name = StringID("prelobby");
            prelobby.m_start = 32;
            prelobby.m_end = 96;
            tpl.m_audioPreviews.push_back(coverflow);
            tpl.m_audioPreviews.push_back(prelobby);
        }
        QK_SongDescComponent desc;
        desc.setTemplate(&tpl);
        QK_SongDatabaseEntry song;
        song.m_songDesc = &desc;
        song.m_audioScenesBatch = m_music->getSceneBatch(String8("music_coverflow"));
        m_music->m_musicFlow->reset();
        m_music->startPreview(&song);
        ASSERT_EQ(blocks().size(), 1u);
        const Block* block = m_conductor.getScore(MusicScoreType_Menu)->findBlockById(blocks()[0].m_blockId);
        ASSERT_TRUE(block && !block->getBricks().empty());
        EXPECT_EQ(block->getBricks()[0]->getDescriptor().m_localStartBeat, c.localStart);
        EXPECT_EQ(block->getBricks()[0]->getDescriptor().m_duration, c.duration);
        // The song then loops over its range through the preview bus.
        EXPECT_EQ(m_music->m_musicFlow->m_defaultScene, scene("music_coverflow"));
        EXPECT_EQ(s32(m_music->m_musicFlow->m_defaultBrickLocalStart), c.defaultStart);
        EXPECT_EQ(m_music->m_musicFlow->m_defaultBrickDuration, c.defaultDuration);
        EXPECT_EQ(m_music->m_musicFlow->m_defaultBusOverride, String8("MUSIC_PREVIEW"));
        // A cover's preview prefetch exists only with a "coverflow" preview.
        m_music->loadPreviewPrefetch(&song);
        EXPECT_EQ(m_music->m_prefetchMap.size(), c.prefetches);
        m_music->unloadPreviewPrefetch(&song);
        EXPECT_TRUE(m_music->m_prefetchMap.empty());
        m_music->m_musicFlow->reset();
        // The batch is the manager's: the song must not take it along.
        song.m_audioScenesBatch = nullptr;
        song.m_songDesc = nullptr;
    }
}

namespace
{

// The floor's transition screen over the menu music, with the interlude's
// track data, the floor's module and a playlist on the fixture's console
// clock; its "song" connection leads to a counting node. A playlist that
// has no song data yet is past its song's start: a song under way.
class GvxTransitionMusic : public MenuMusicManager
{
protected:
    void SetUp() override
    {
        MenuMusicManager::SetUp();
        QK_GameModulesManager::create();
        m_module = new (MemoryId::mId_GameplayMisc) QK_GameModule_Gameplay_GVX();
        QK_GameModulesManager::getptr()->setGameModule(EGameModule_GP_Gavelox, m_module);
        // The screen plays through the global manager: the interlude's
        // track data goes to its scene.
        QK_UIMenuMusicManager::create();
        for (int i = 0; i < 4 && !music().isLoaded(); ++i)
            music().update();
        ASSERT_TRUE(music().isLoaded());
        m_interlude.m_structure.m_endBeat = 32;
        m_interludeScene = music().getSceneBatch(String8("music_gvx_interlude"))->getSceneUID();
        ASSERT_TRUE(m_interludeScene.isValid());
        m_conductor.registerSceneData<MusicTrackData>(m_interludeScene, &m_interlude);
        QK_Playlist::create();
        m_node.addConnection(StringID("song"));
        m_node.connect(StringID("song"), &m_song);
        m_screen.m_currentGMAttach.m_flowNode = &m_node;
        m_state.m_gameScreen = &m_screen;
    }
    void TearDown() override
    {
        QK_Playlist::destroy();
        QK_UIMenuMusicManager::destroy();
        m_conductor.unregisterSceneData<MusicTrackData>(m_interludeScene);
        QK_GameModulesManager::destroy();
        MenuMusicManager::TearDown();
    }
    static QK_UIMenuMusicManager& music() { return *QK_UIMenuMusicManager::getptr(); }
    bool interlude() const { return music().m_started && music().m_musicFlow->m_defaultScene == m_interludeScene; }
    EGSState_ReturnValue step(f64 seconds)
    {
        m_clock.m_now += seconds;
        return m_state.process(f32(seconds));
    }

    MusicTrackData m_interlude;
    ObjectRef m_interludeScene;
    QK_GameModule_Gameplay_GVX* m_module = nullptr;
    QK_GM_FlowNode m_node{"transition", nullptr};
    QANTest::CountingNode m_song{"song"};
    QK_GS_GVX_Transition m_screen;
    QK_GSS_GVX_Transition m_state;
};

} // namespace

// Entering the transition plays the interlude; the song screen comes a
// second later, and with the song already under way the interlude stops on
// the next frame and the transition ends. While the module is after its
// song nothing is activated, however long it waits.
TEST_F(GvxTransitionMusic, TheSongComesAfterASecondUnlessTheModuleIsAfterItsSong)
{
    struct Case
    {
        const char* what;
        QK_GameModule_Gameplay_GVX::ESongState state;
        int activations;
    };
    const Case cases[] = {
        {"before the song", QK_GameModule_Gameplay_GVX::NotStarted, 1},
        {"song playing", QK_GameModule_Gameplay_GVX::Playing, 1},
        {"after the song", QK_GameModule_Gameplay_GVX::Finished, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_song.activations = 0;
        music().stopMusic();
        m_module->setSongState(c.state);
        ASSERT_EQ(m_state.init(), EGSState_ReturnSuccess);
        EXPECT_TRUE(interlude());
        // The whole second waits.
        for (int frame = 0; frame < 20; ++frame)
            ASSERT_EQ(step(0.05), EGSState_ReturnRunning) << "frame " << frame;
        EXPECT_EQ(m_song.activations, 0);
        EXPECT_EQ(step(0.05), EGSState_ReturnRunning);
        EXPECT_EQ(m_song.activations, c.activations);
        EXPECT_TRUE(interlude()) << "the music is still on the frame the song is activated";
        if (c.activations == 0)
        {
            for (int frame = 0; frame < 100; ++frame)
                ASSERT_EQ(step(0.05), EGSState_ReturnRunning);
            EXPECT_EQ(m_song.activations, 0);
            EXPECT_TRUE(interlude());
            continue;
        }
        EXPECT_EQ(step(0.05), EGSState_ReturnSuccess);
        EXPECT_FALSE(music().m_started) << "the interlude gives way to the song's music";
        EXPECT_EQ(m_song.activations, 1);
    }

    // The module taken back before its song (the next song's data) lets the
    // waiting transition go on.
    m_module->setSongState(QK_GameModule_Gameplay_GVX::Finished);
    m_song.activations = 0;
    ASSERT_EQ(m_state.init(), EGSState_ReturnSuccess);
    for (int frame = 0; frame < 40; ++frame)
        step(0.05);
    EXPECT_EQ(m_song.activations, 0);
    m_module->setSongState(QK_GameModule_Gameplay_GVX::NotStarted);
    EXPECT_EQ(step(0.05), EGSState_ReturnRunning);
    EXPECT_EQ(m_song.activations, 1);
    EXPECT_EQ(step(0.05), EGSState_ReturnSuccess);
}

// A song preview that ends brings the interlude back; one that starts
// leaves the music to it.
TEST_F(GvxTransitionMusic, AnEndedPreviewBringsTheInterludeBack)
{
    const std::pair<int, bool> cases[] = {{1, false}, {0, true}};
    for (const auto& [started, back] : cases)
    {
        SCOPED_TRACE(started);
        music().stopMusic();
        ASSERT_FALSE(interlude());
        QK_GameModuleEvent_GVX_PlaySongPreview preview;
        preview.m_Started = started;
        m_state.processEvent(&preview);
        EXPECT_EQ(interlude(), back);
    }
    QK_GameModuleEvent_GVX_EndSong other;
    music().stopMusic();
    m_state.processEvent(&other);
    EXPECT_FALSE(interlude());
}
