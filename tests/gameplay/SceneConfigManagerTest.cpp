// Scene configs from settings containers: which container answers, what a
// damaged or foreign container does, the per-scene settings file, and packs
// added from another thread while the main thread looks up.

#include "engine/templates/TemplateTestSupport.h"

#include "DataCook.h"
#include "engine/scene/Scene.h"

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "core/misc/Platform.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/serializer/ObjectFactory.h"
#include "gameplay/SceneConfigs/SceneConfigManager.h"
#include "gameplay/SceneConfigs/SceneConfigs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace QAN;

namespace
{

// A game's scene config: the base part, then one value of its own.
class ValueSceneConfig : public SceneConfig
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(ValueSceneConfig, SceneConfig)

public:
    // The object is allocated with a memory category, so whoever receives it releases it with
    // deleteCategory, as valueOf does.
    IRTTIObject* CreateNewObject() const override { return new (MemoryId::mId_Scene) ValueSceneConfig(); }
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override
    {
        // The same function reads and writes, so the base part has to come first in both
        // directions. Swapping the two calls would change the stored layout.
        SceneConfig::SerializeImpl(serializer, flags);
        serializer->Serialize(nullptr, m_value);
    }
    u32 m_value = 0;
};

// One row of a container under test: the scene's path becomes the key, and the value and layer go
// into its config.
struct Entry
{
    const char* scene;
    u32 value;
    WorldUpdateLayer layer;
};

class SceneConfigManagerTest : public QANTest::LooseDataFixture
{
protected:
    // The factory must know the class and be installed before a container is read, because reading
    // creates the configs through it.
    SceneConfigManagerTest()
    {
        m_factory.RegisterObject<ValueSceneConfig>();
        SceneConfigs::setFactory(&m_factory);
    }
    // The installed pointer refers to a member of this fixture, so it is withdrawn before that
    // member is destroyed.
    ~SceneConfigManagerTest() override { SceneConfigs::setFactory(nullptr); }

    static std::vector<u8> container(const std::vector<Entry>& entries, u32 version = 1)
    {
        SceneConfigManager::SgsMap configs;
        // The map holds pointers into this vector. It gets its full size at once and never grows,
        // so the pointers stay valid until the bytes are written.
        std::vector<ValueSceneConfig> keep(entries.size());
        for (size_t i = 0; i < entries.size(); ++i)
        {
            keep[i].m_value = entries[i].value;
            keep[i].m_pauseLevel = entries[i].layer;
            configs.insert(Path(entries[i].scene).getStringID(), &keep[i]);
        }
        vector<u8> bytes;
        EXPECT_TRUE(SceneConfigManager::writeContainer(configs, bytes, version));
        return std::vector<u8>(bytes.begin(), bytes.end());
    }

    // The value of the scene's config, 0 when none answers.
    u32 valueOf(const char* scene) const
    {
        // The manager hands out a config that the caller owns, so it is deleted here on each
        // lookup. A config of another class also gives 0, which is why the tests store values
        // other than 0.
        SceneConfig* config = m_manager.getSceneConfig(Path(scene));
        const auto* typed = DynamicCast<ValueSceneConfig>(config);
        const u32 value = typed ? typed->m_value : 0;
        if (config)
            deleteCategory(config);
        return value;
    }

    // Declared before the manager, so it is destroyed after it.
    ObjectFactory m_factory{"sceneConfigs"};
    SceneConfigManager m_manager;
};

TEST_F(SceneConfigManagerTest, FirstLoadedContainerAnswersWithIndependentCopies)
{
    writeCooked("sgscontainer", container({{"world/a.isc", 1, WorldUpdateLayer_Menu}}));
    writeCooked("dlc/0/sgscontainer",
                container({{"world/a.isc", 2, WorldUpdateLayer_None}, {"world/b.isc", 3, WorldUpdateLayer_None}}));
    m_manager.loadDefault();
    m_manager.load(Path("dlc/0/sgscontainer"), 1);
    m_manager.load(Path("dlc/0/sgscontainer"), 1); // already there
    m_manager.load(Path("dlc/1/sgscontainer"), 1); // no such file
    // Four loads leave two containers: the repeated path and the missing file add none.
    ASSERT_EQ(m_manager.getContainerCount(), 2u);

    EXPECT_EQ(valueOf("world/a.isc"), 1u);
    EXPECT_EQ(valueOf("world/b.isc"), 3u);
    EXPECT_EQ(valueOf("world/c.isc"), 0u);

    SceneConfig* copy = m_manager.getSceneConfig(Path("world/a.isc"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_pauseLevel, WorldUpdateLayer_Menu);
    // Changing the returned config must not reach the container, so the next lookup still gives 1
    // and not 99.
    static_cast<ValueSceneConfig*>(copy)->m_value = 99;
    deleteCategory(copy);
    EXPECT_EQ(valueOf("world/a.isc"), 1u);

    m_manager.unload(Path("sgscontainer")); // the default container stays
    EXPECT_EQ(m_manager.getContainerCount(), 2u);
    m_manager.unload(Path("dlc/0/sgscontainer"));
    EXPECT_EQ(m_manager.getContainerCount(), 1u);
    // Only the unloaded pack held this scene, so no container answers for it any more.
    EXPECT_EQ(valueOf("world/b.isc"), 0u);
}

TEST_F(SceneConfigManagerTest, DamagedOrForeignContainersAreRefused)
{
    const std::vector<u8> good = container({{"world/a.isc", 1, WorldUpdateLayer_Menu}, {"world/b.isc", 2, WorldUpdateLayer_TRC}});
    struct Case
    {
        const char* what;
        std::vector<u8> bytes;
    };
    std::vector<Case> cases = {
        {"another version", container({{"world/a.isc", 1, WorldUpdateLayer_Menu}}, 2)},
        {"empty file", {}},
    };
    // A count far beyond the bytes left.
    std::vector<u8> hostile = good;
    // The count follows the four version bytes. Whatever the byte order, two bytes of 0x7F make it
    // at least 32639, while the data holds two entries.
    hostile[4] = hostile[5] = 0x7F;
    cases.push_back({"hostile count", hostile});
    // A class nobody registered.
    std::vector<u8> unknown = good;
    // Flipping bits, rather than storing a fixed value, ensures that the class ID differs from the
    // registered one.
    unknown[8] ^= 0x5A;
    cases.push_back({"unknown class", unknown});
    for (size_t cut = 1; cut < good.size(); cut += 3)
        cases.push_back({"truncated", std::vector<u8>(good.begin(), good.begin() + std::ptrdiff_t(cut))});

    m_manager.setContainerAccess(1);
    LogSilencer quiet;
    u32 index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.what << " #" << index);
        // Each case gets a path of its own, so none can be skipped as already loaded.
        const std::string path = "packs/" + std::to_string(index++) + "/sgscontainer";
        writeCooked(path, c.bytes);
        m_manager.load(Path(path.c_str()), 1);
        EXPECT_EQ(m_manager.getContainerCount(), 0u);
    }
    // After all the refusals a sound container still loads and answers, so the failures left
    // nothing behind that blocks it.
    writeCooked("packs/good/sgscontainer", good);
    m_manager.load(Path("packs/good/sgscontainer"), 1);
    EXPECT_EQ(m_manager.getContainerCount(), 1u);
    EXPECT_EQ(valueOf("world/b.isc"), 2u);
}

TEST_F(SceneConfigManagerTest, SceneSettingsFileSitsBesideTheScene)
{
    Path sgsName;
    Path cookedName;
    // The settings name is the scene's path with its extension replaced, and the cooked name must
    // be the one the data server would use for it.
    SceneConfigManager::getCookedNamePlatform(Path("world/maps/intro.isc"), Platform::current(), sgsName, cookedName);
    EXPECT_STREQ(sgsName.toString8().cStr(), "world/maps/intro.sgs");
    EXPECT_STREQ(cookedName.toString8().cStr(), m_server.getCookedName(sgsName, 1).toString8().cStr());

    // Without container access the scene's own file answers.
    ValueSceneConfig stored;
    stored.m_value = 7;
    ArchiveMemory archive(false);
    CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    SceneConfig* pointer = &stored;
    // The object is written through a base pointer together with its class, so that reading can
    // create a ValueSceneConfig through the factory.
    writer.SerializeObject(nullptr, pointer, &m_factory, 0);
    ASSERT_FALSE(writer.hasError());
    writeCooked("world/maps/intro.sgs", std::vector<u8>(archive.getData(), archive.getData() + archive.getSize()));
    EXPECT_EQ(valueOf("world/maps/intro.isc"), 7u);
    EXPECT_EQ(valueOf("world/maps/outro.isc"), 0u);
}

TEST_F(SceneConfigManagerTest, PacksComeAndGoWhileTheMainThreadLooksUp)
{
    writeCooked("sgscontainer", container({{"world/a.isc", 1, WorldUpdateLayer_None}}));
    for (int i = 0; i < 4; ++i)
        writeCooked("dlc/" + std::to_string(i) + "/sgscontainer",
                    container({{"world/a.isc", 50, WorldUpdateLayer_None}, {"world/b.isc", 10u + u32(i), WorldUpdateLayer_None}}));
    m_manager.loadDefault();
    std::atomic<bool> done{false};
    std::thread packs([&] {
        for (int round = 0; round < 20; ++round)
            for (int i = 0; i < 4; ++i)
            {
                const std::string path = "dlc/" + std::to_string(i) + "/sgscontainer";
                // Even rounds load the four packs and odd rounds unload them. The last round is
                // 19, an odd one, so only the default container is left at the end.
                if (round % 2 == 0)
                    m_manager.load(Path(path.c_str()), 1);
                else
                    m_manager.unload(Path(path.c_str()));
            }
        done = true;
    });
    u32 lookups = 0;
    // The minimum of 50 keeps the lookups going even if the other thread finishes first.
    while (!done || lookups < 50)
    {
        // The default container was loaded first and always answers.
        ASSERT_EQ(valueOf("world/a.isc"), 1u);
        // 0 is a valid answer whenever no pack is loaded at that moment. Any other value outside
        // 10 to 13 would mean a half-loaded or released container was read.
        const u32 b = valueOf("world/b.isc");
        ASSERT_TRUE(b == 0 || (b >= 10 && b < 14)) << b;
        ++lookups;
    }
    packs.join();
    EXPECT_EQ(m_manager.getContainerCount(), 1u);
}

TEST(SceneConfigsInScenes, CookedSceneCarriesItsConfigsAndTheActiveOne)
{
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(QANTools::cookScene("config layer=Menu\nconfig layer=TRC active\nconfig\n", bytes, error)) << error;
    ObjectFactory factory("sceneConfigs");
    factory.RegisterObject<SceneConfig>();
    SceneConfigs::setFactory(&factory);
    Scene scene;
    ArchiveMemory archive(bytes.data(), u32(bytes.size()));
    CSerializerObjectBinary reader;
    reader.Init(&archive, 0);
    scene.Serialize(&reader, CSerializerObject::Flags_Template);
    // The factory is a local, so the global pointer to it is withdrawn right after reading and
    // before an assertion can leave the test.
    SceneConfigs::setFactory(nullptr);
    ASSERT_FALSE(reader.hasError());
    ASSERT_EQ(scene.m_sceneConfigs.m_sceneConfigs.size(), 3u);
    ASSERT_NE(scene.m_sceneConfigs.getCurrentSceneConfig(), nullptr);
    EXPECT_EQ(scene.m_sceneConfigs.getCurrentSceneConfig()->m_pauseLevel, WorldUpdateLayer_TRC);
    // The third config names no layer and reads back with the default, WorldUpdateLayer_None.
    EXPECT_EQ(scene.m_sceneConfigs.m_sceneConfigs[2]->m_pauseLevel, WorldUpdateLayer_None);
    // An active index past the list answers nothing.
    scene.m_sceneConfigs.m_activeSceneConfig = 3;
    EXPECT_EQ(scene.m_sceneConfigs.getCurrentSceneConfig(), nullptr);
    // A layer name the cooker does not know fails the whole scene instead of falling back to a
    // default.
    EXPECT_FALSE(QANTools::cookScene("config layer=Loud\n", bytes, error));
}

} // namespace
