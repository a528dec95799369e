/*
 * Checks the binary form of a scene, in both directions and on bad input. writeScene and readScene
 * drive the same Scene::Serialize over a memory archive, so a scene can be written, read into
 * another one and compared byte for byte. Words builds files by hand where a test needs an exact
 * layout or a wrong value. Reading also enters actors and friezes in the name index of the
 * fixture's manager, which outlives the scenes, so several tests take their entries out again at
 * the end. The last test looks at the factory that holds the engine's classes.
 */
#include "engine/scene/Scene.h"

#include "core/archive/ArchiveMemory.h"
#include "core/archive/Versioning.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/strings/StringID.h"
#include "engine/physics/PolyLine.h"

#include "SceneTestSupport.h"

#include <string>

namespace
{

using namespace QAN;
using QANSceneTest::TestActor;
using QANSceneTest::TestFrieze;

// Returns a copy of the bytes, as the archive ends with the call. An error marks the test as
// failed but the bytes still come back. The scene isn't const because saving can change it: actors
// that aren't serialized end up behind the others.
std::vector<u8> writeScene(Scene& scene)
{
    ArchiveMemory archive;
    CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    scene.Serialize(&writer, CSerializerObject::Flags_ArchiveCopy);
    EXPECT_FALSE(writer.hasError());
    return std::vector<u8>(archive.getData(), archive.getData() + archive.getSize());
}

// True when the bytes were read without error.
bool readScene(Scene& scene, const std::vector<u8>& bytes)
{
    ArchiveMemory archive(bytes.data(), u32(bytes.size()));
    CSerializerObjectBinary reader;
    reader.Init(&archive, 0);
    scene.Serialize(&reader, CSerializerObject::Flags_Template);
    return !reader.hasError();
}

// Hand-assembled files: big-endian words.
struct Words
{
    std::vector<u8> bytes;
    Words& u32be(u32 v)
    {
        // Highest byte first, so 7 becomes 0, 0, 0, 7. The shift must be signed: the loop ends
        // when it drops from 0 to -8.
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(u8(v >> shift));
        // Returns itself so that a file can be written as one chain of calls.
        return *this;
    }
    // Data version, engine version, no dependencies, friezes or meta-friezes.
    Words& header() { return u32be(1).u32be(7).u32be(0).u32be(0).u32be(0); }
    // No connections, no scene configuration.
    Words& tail() { return u32be(0).u32be(0).u32be(0); }
};

// Adds nothing of its own: the manager, the factory and makeHolder come from SceneFixture.
class CookedSceneTest : public QANSceneTest::SceneFixture
{
};

TEST_F(CookedSceneTest, ASceneWithActorsAndANestedSubSceneReadsBackEqual)
{
    Scene scene;
    scene.m_dependencies.push_back(Path("world/props/door.tpl"));
    // Objects put in a scene's lists are handed over to it; the test never deletes them.
    auto* door = new (MemoryId::mId_Scene) TestActor("door");
    door->setLocalInitialPos(Vec3d(10.f, -4.f, 1.5f));
    door->setLocalInitialScale(Vec2d(2.f, 3.f));
    scene.m_ActorsList.push_back(door);
    scene.m_ActorsList.push_back(new (MemoryId::mId_Scene) TestActor("lamp"));
    scene.m_FriseList.push_back(new (MemoryId::mId_Scene) TestFrieze("ground"));
    scene.m_MetaFriezeList.push_back(new (MemoryId::mId_Scene) MetaFrieze());
    SubSceneActor* holder = makeHolder("room", "world/room.isc");
    holder->m_isInternal = 1;
    holder->setViewType(SubSceneActor::viewType_Camera);
    // The chair has to come back out of the parent scene's bytes, as readScene is given nothing
    // else.
    holder->getSubScene()->m_ActorsList.push_back(new (MemoryId::mId_Scene) TestActor("chair"));
    scene.m_ActorsList.push_back(holder);
    FriezeConnectionResult link;
    link.m_pos = Vec2d(1.f, 2.f);
    link.m_prevOwner = ObjectPath(String8("ground"));
    // m_nextColId is left alone on purpose of the check below, which expects its default
    // 0xFFFFFFFF to survive the trip.
    link.m_prevColId = 3;
    link.m_nextOwner = ObjectPath(String8("room|step"));
    scene.m_friezeConnections.push_back(link);

    const std::vector<u8> first = writeScene(scene);
    Scene copy;
    ASSERT_TRUE(readScene(copy, first));
    // Equal bytes cover every field that is written, but a field missing from both files would go
    // unnoticed. The checks that follow look at the values themselves.
    EXPECT_EQ(writeScene(copy), first);

    EXPECT_EQ(copy.m_fileEngineVersion, Versioning::getEngineVersion());
    ASSERT_EQ(copy.m_dependencies.size(), 1u);
    EXPECT_EQ(copy.m_dependencies[0], Path("world/props/door.tpl"));
    ASSERT_EQ(copy.m_ActorsList.size(), 3u);
    EXPECT_EQ(copy.m_ActorsList[0]->getUserFriendly(), String8("door"));
    EXPECT_EQ(copy.m_ActorsList[0]->getLocalInitialPos().m_x, 10.f);
    EXPECT_EQ(copy.m_ActorsList[0]->getLocalInitialScale().m_x, 2.f);
    EXPECT_EQ(copy.m_ActorsList[0]->getTemplatePath(), Path("actors/test.tpl"));
    // The class is settled before the static_cast below, which would be undefined on any other
    // kind of actor.
    ASSERT_EQ(copy.m_ActorsList[2]->GetObjectClassCRC(), SubSceneActor::GetClassCRCStatic());
    const auto* nested = static_cast<const SubSceneActor*>(copy.m_ActorsList[2]);
    EXPECT_EQ(nested->getViewType(), SubSceneActor::viewType_Camera);
    ASSERT_NE(nested->getSubScene(), nullptr);
    ASSERT_EQ(nested->getSubScene()->m_ActorsList.size(), 1u);
    EXPECT_EQ(nested->getSubScene()->m_ActorsList[0]->getUserFriendly(), String8("chair"));
    EXPECT_EQ(copy.m_FriseList.size(), 1u);
    EXPECT_EQ(copy.m_MetaFriezeList.size(), 1u);
    ASSERT_EQ(copy.m_friezeConnections.size(), 1u);
    EXPECT_EQ(copy.m_friezeConnections[0].m_prevColId, 3u);
    EXPECT_EQ(copy.m_friezeConnections[0].m_nextColId, 0xFFFFFFFFu);
    EXPECT_EQ(copy.m_friezeConnections[0].m_nextOwner, link.m_nextOwner);
    // Read actors are entered in the friendly-name index.
    EXPECT_EQ(m_manager->getPickableFromCache(StringID("lamp").getId()), copy.m_ActorsList[1]);
    // Removes what the reading entered while copy still holds the objects.
    for (Actor* actor : copy.m_ActorsList)
        m_manager->unregisterPickableFromCache(actor);
    for (Frise* frieze : copy.m_FriseList)
        m_manager->unregisterPickableFromCache(frieze);
}

TEST_F(CookedSceneTest, AFileWithAllCountsZeroGivesEmptyLists)
{
    const std::vector<u8> bytes = Words().header().u32be(0).tail().bytes;
    // Two version words, five counts (dependencies, friezes, meta-friezes, actors, connections)
    // and eight bytes of scene configuration: 36 bytes, or nine words.
    ASSERT_EQ(bytes.size(), 4u + 4u + 5u * 4u + 8u);
    Scene scene;
    ASSERT_TRUE(readScene(scene, bytes));
    EXPECT_EQ(scene.m_fileEngineVersion, 7u);
    EXPECT_EQ(scene.m_dependencies.size(), 0u);
    EXPECT_EQ(scene.m_FriseList.size(), 0u);
    EXPECT_EQ(scene.m_MetaFriezeList.size(), 0u);
    EXPECT_EQ(scene.m_ActorsList.size(), 0u);
    EXPECT_EQ(scene.m_friezeConnections.size(), 0u);
    EXPECT_EQ(scene.m_sceneConfigs.getCurrentSceneConfig(), nullptr);
    // Our own writer gives the same bytes but for the engine version.
    Scene empty;
    std::vector<u8> written = writeScene(empty);
    ASSERT_EQ(written.size(), bytes.size());
    // Bytes 4 to 7 are the second word, the engine version. They are set to the 7 that header()
    // writes, so the rest can be compared as a whole.
    written[4] = 0, written[5] = 0, written[6] = 0, written[7] = 7;
    EXPECT_EQ(written, bytes);
}

TEST_F(CookedSceneTest, DamagedFilesFailCleanly)
{
    struct Case
    {
        const char* what;
        std::vector<u8> bytes;
    };
    // Each file except the empty one is well formed up to its bad word, so the failure comes from
    // that word. Cases with a bad count before the actors spell out the start themselves, as
    // header() would already have written zeros there.
    const Case cases[] = {
        {"unknown actor class", Words().header().u32be(1).u32be(StringID("NoSuchActor").getId()).tail().bytes},
        {"zero actor class", Words().header().u32be(1).u32be(0).tail().bytes},
        {"actor count past the end", Words().header().u32be(0xFFFFFFFFu).bytes},
        {"dependency count past the end", Words().u32be(1).u32be(7).u32be(0x40000000u).bytes},
        {"frieze count past the end", Words().u32be(1).u32be(7).u32be(0).u32be(0x10000000u).bytes},
        {"connection count past the end", Words().header().u32be(0).u32be(0x7FFFFFFFu).bytes},
        {"scene configuration of no known class",
         Words().header().u32be(0).u32be(0).u32be(0).u32be(1).u32be(StringID("SomeConfig").getId()).bytes},
        {"empty file", {}},
    };
    for (const Case& c : cases)
    {
        LogSilencer quiet;
        // A new scene for each case, so nothing half read carries over. Its destructor also runs
        // on whatever the failed read left in the lists.
        Scene scene;
        EXPECT_FALSE(readScene(scene, c.bytes)) << c.what;
    }

    // Every cut of a real file fails, whatever field it falls in.
    Scene source;
    // One dependency, actor, frieze and connection, so that the cuts below also fall inside the
    // entries of these lists.
    source.m_dependencies.push_back(Path("a/b.tpl"));
    source.m_ActorsList.push_back(new (MemoryId::mId_Scene) TestActor("a"));
    source.m_FriseList.push_back(new (MemoryId::mId_Scene) TestFrieze("f"));
    source.m_friezeConnections.push_back(FriezeConnectionResult());
    const std::vector<u8> whole = writeScene(source);
    // Runs from no bytes at all to one byte short. The full size is left out, because that file is
    // good.
    for (size_t cut = 0; cut < whole.size(); ++cut)
    {
        LogSilencer quiet;
        Scene scene;
        EXPECT_FALSE(readScene(scene, std::vector<u8>(whole.begin(), whole.begin() + long(cut)))) << cut;
    }
}

TEST_F(CookedSceneTest, ANullActorEntryIsDroppedAndReadingGoesOn)
{
    // Two actors announced, each only a class word of 0xFFFFFFFF, which stands for a null entry.
    // Nothing follows such a word, so the tail must be read right after it. A class word of 0 is
    // an error instead, as the damaged files show.
    const std::vector<u8> bytes = Words().header().u32be(2).u32be(0xFFFFFFFFu).u32be(0xFFFFFFFFu).tail().bytes;
    Scene scene;
    ASSERT_TRUE(readScene(scene, bytes));
    EXPECT_EQ(scene.m_ActorsList.size(), 0u);
}

TEST_F(CookedSceneTest, SavingSetsSpawnedActorsAsideAndPutsThemBackAtTheEnd)
{
    Scene scene;
    auto* spawned = new (MemoryId::mId_Scene) TestActor("spawned");
    spawned->m_isSerializable = 0;
    auto* placed = new (MemoryId::mId_Scene) TestActor("placed");
    placed->setLocalInitialScale(Vec2d(-1.f, -2.f));
    // The spawned actor goes in first, so that its move to the end shows: spawned, placed becomes
    // placed, spawned.
    scene.registerPickable(spawned);
    scene.registerPickable(placed);

    const std::vector<u8> bytes = writeScene(scene);
    ASSERT_EQ(scene.m_ActorsList.size(), 2u);
    EXPECT_EQ(scene.m_ActorsList[1], spawned);
    // An actor still in this list after the save would be missing from the scene.
    EXPECT_EQ(scene.m_ActorsNotSerialized.size(), 0u);
    // The live actor has lost its minus signs by now, from (-1, -2) to (1, 2), not just its
    // written form.
    EXPECT_EQ(placed->getLocalInitialScale().m_x, 1.f);
    EXPECT_EQ(placed->getLocalInitialScale().m_y, 2.f);

    Scene copy;
    ASSERT_TRUE(readScene(copy, bytes));
    ASSERT_EQ(copy.m_ActorsList.size(), 1u);
    EXPECT_EQ(copy.m_ActorsList[0]->getUserFriendly(), String8("placed"));
    for (Actor* actor : copy.m_ActorsList)
        m_manager->unregisterPickableFromCache(actor);
}

TEST_F(CookedSceneTest, ReadingAgainDeletesSurplusFriezesAndKeepsTheOthersInPlace)
{
    Scene source;
    source.m_FriseList.push_back(new (MemoryId::mId_Scene) TestFrieze("only"));
    const std::vector<u8> bytes = writeScene(source);

    Scene scene;
    // The file holds one frieze and the scene three. The first object is read into again, so its
    // address stays good while its name changes from "old" to "only"; pointers to the other two
    // are dead after the read.
    auto* kept = new (MemoryId::mId_Scene) TestFrieze("old");
    scene.m_FriseList.push_back(kept);
    scene.m_FriseList.push_back(new (MemoryId::mId_Scene) TestFrieze("surplus1"));
    scene.m_FriseList.push_back(new (MemoryId::mId_Scene) TestFrieze("surplus2"));
    ASSERT_TRUE(readScene(scene, bytes));
    ASSERT_EQ(scene.m_FriseList.size(), 1u);
    EXPECT_EQ(scene.m_FriseList[0], kept);
    EXPECT_EQ(kept->getUserFriendly(), String8("only"));
    m_manager->unregisterPickableFromCache(kept);
}

TEST_F(CookedSceneTest, ADiscardedSceneLeavesNoEntryInTheNameIndex)
{
    Scene source;
    source.m_ActorsList.push_back(new (MemoryId::mId_Scene) TestActor("gone"));
    source.m_FriseList.push_back(new (MemoryId::mId_Scene) TestFrieze("gone too"));
    const std::vector<u8> bytes = writeScene(source);
    {
        Scene read;
        ASSERT_TRUE(readScene(read, bytes));
        // Shows that the entry was there, without which the null checks below would prove nothing.
        ASSERT_NE(m_manager->getPickableFromCache(StringID("gone").getId()), nullptr);
    }
    // The source scene is still alive and has an actor of this name, but putting it straight into
    // the list never entered it in the index.
    EXPECT_EQ(m_manager->getPickableFromCache(StringID("gone").getId()), nullptr);
    EXPECT_EQ(m_manager->getPickableFromCache(StringID("gone too").getId()), nullptr);
}

TEST_F(CookedSceneTest, TheBaseObjectFactoryMakesTheEngineClasses)
{
    const ObjectFactory& factory = m_factory->getFactory();
    EXPECT_EQ(factory.getName(), String8("BaseObject"));
    struct Entry
    {
        u32 crc;
        u32 alsoAccepts;
    };
    // The order of the rows matters: row i must be the factory's entry i. The second value is
    // another class that the entry must also answer to; for the sub-scene actor it is the actor's
    // own value from the row above.
    const Entry entries[] = {
        {0x0C75B172u, 0xBFC64EFBu}, // scene
        {0x97CA628Bu, 0x2371CC09u}, // actor
        {0x4FA40F09u, 0x97CA628Bu}, // sub-scene actor
        {0x99BA2AA8u, 0x2371CC09u}, // frieze
        {PolyLine::GetClassCRCStatic(), 0xBFC64EFBu},
        {0xA2E15233u, 0x2371CC09u}, // meta-frieze
    };
    ASSERT_EQ(factory.getRegisteredCount(), 6u);
    for (u32 i = 0; i < 6; ++i)
    {
        const ObjectFactory::ClassInfo* info = factory.GetClassInfo(entries[i].crc);
        ASSERT_NE(info, nullptr) << i;
        // Compares addresses, so a class registered in between shifts the later ones and fails
        // here.
        EXPECT_EQ(info, &factory.m_objectsRegistered[i]) << "registration order " << i;
        EXPECT_TRUE(info->IsClass(entries[i].crc));
        EXPECT_TRUE(info->IsClass(entries[i].alsoAccepts));
    }
    SubSceneActor* made = factory.CreateObject<SubSceneActor>(0x4FA40F09u);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getViewType(), SubSceneActor::viewType_ViewportUI);
    // A newly made sub-scene actor holds no scene, so code that uses the factory must be ready for
    // null here.
    EXPECT_EQ(made->getSubScene(), nullptr);
    EXPECT_EQ(made->isZForced(), 0);
    deleteCategory(made);
    // A class that was never registered gives null, not some default entry.
    EXPECT_EQ(factory.GetClassInfo(StringID("ActorComponent").getId()), nullptr);
    EXPECT_EQ(World::GetClassCRCStatic(), 0xC5218963u);
    EXPECT_EQ(Scene::getObjectFactory(), &m_factory->getFactory());
}

} // namespace
