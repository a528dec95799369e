// Scenes batches on a real world manager and loader thread, over scenes the
// data cooker wrote, with a resource manager for the full loads.

#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_AutoloadMap.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_AutostartMap.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_LoadScenes.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"

#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"
#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch_Layers.h"
#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "core/file/FileServer.h"
#include "core/file/URI.h"
#include "core/misc/Platform.h"
#include "core/object/IDServer.h"
#include "core/serializer/BaseObjectFactory.h"
#include "core/system/ThreadInfo.h"
#include "core/Log.h"
#include "engine/factory/EngineBaseObjectFactory.h"
#include "engine/file/BundleManager.h"
#include "engine/file/FileTestSupport.h"
#include "engine/musicband/Conductor.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/ResourceTestSupport.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/scene/AliasManager.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SubSceneActor.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldLogicLoaderThread.h"
#include "engine/scene/WorldManager.h"
#include "engine/scene/WorldUpdate.h"
#include "engine/scene/LoadingWorldTestSupport.h"

#include "DataCook.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

using namespace QAN;

const char* const kRoom = "world/room.isc";
const char* const kHall = "world/hall.isc";

// Gives the name the loader looks for: the current platform's cook folder, the source path, then
// ".ckd". Data written under the bare source path would not be at that name.
std::string cookedName(const char* path)
{
    return std::string(FileServer::buildCookPath(Platform::current()).toString8().cStr()) + path + ".ckd";
}

// Runs one of the cooker functions on a line or more of source text. A failed cook is reported
// with the cooker's own error, but the bytes are still returned, because a gtest ASSERT can only
// leave a void function.
std::vector<u8> cooked(bool (*cook)(const std::string&, std::vector<u8>&, std::string&), const std::string& source)
{
    std::vector<u8> bytes;
    std::string error;
    EXPECT_TRUE(cook(source, bytes, error)) << error;
    return bytes;
}

// Fixes the template form to Binary, so that cookTemplate, which takes one argument more, fits the
// function pointer cooked() expects.
bool cookBinaryTemplate(const std::string& source, std::vector<u8>& out, std::string& error)
{
    return QANTools::cookTemplate(source, QANTools::TemplateForm::Binary, out, error);
}

// The room holds a lamp; the hall a chair and the room again as a
// sub-scene. Sub-scene actors are made from the "subsceneactor" alias.
class BatchData
{
public:
    // The data is cooked and written once, on the first call, and shared by every test of the
    // fixture. Tests must therefore treat the files as read-only; the directory lives until the
    // program ends.
    static const BatchData& get()
    {
        static BatchData s_data;
        return s_data;
    }
    std::string root() const { return m_data.path() + "/"; }

private:
    BatchData()
    {
        m_data.write(cookedName(kRoom), cooked(QANTools::cookScene, "actor lamp world/lamp.tpl pos=1,2,0\n"));
        // The chair uses the same template as the lamp, so the tests tell the two apart by name
        // alone. Through "inner", loading the hall also brings a second lamp, one level further
        // down.
        m_data.write(cookedName(kHall), cooked(QANTools::cookScene, "actor chair world/lamp.tpl\n"
                                                                    "subscene inner world/room.isc world/holder.tpl\n"));
        m_data.write(cookedName("world/lamp.tpl"), cooked(cookBinaryTemplate, "class Actor_Template\n"));
        m_data.write(cookedName("world/holder.tpl"), cooked(cookBinaryTemplate, "class Actor_Template\n"));
        // The alias table goes under its own constant name, without cookedName(), unlike the
        // scenes and templates.
        m_data.write(AliasManager::DEFAULT_TABLE, cooked(QANTools::cookAliasTable, "subsceneactor world/holder.tpl\n"));
        // The size matters: AFullLoadWaitsForItsObjectsResources expects to read back exactly
        // these 64 bytes.
        m_data.write(cookedName("res/bulb.snd"), std::vector<u8>(64, 0x5A));
    }
    QANTest::TempDirectory m_data;
};

class QK_ScenesBatchTest : public testing::Test
{
protected:
    void SetUp() override { m_loading.start(BatchData::get().root()); }
    void TearDown() override
    {
        // The batches go first, while the world manager and the loader thread are still there,
        // because destroying a batch also takes its world away.
        m_batches.clear();
        m_loading.stop();
    }
    // One step of the loading world, a tenth of a second long. Loads make no visible progress in
    // these tests unless frames are run.
    void frame() { m_loading.step(0.1f); }
    // Frames until the batch answers `wanted` (at most `limit`); the frames used.
    int framesUntil(QK_ScenesBatch& batch, ESceneBatchStatus wanted, int limit = 20)
    {
        // The batch is asked before each frame, so 0 means it had the status already and 1 means a
        // single frame was needed. Callers use this: "at least 1" states that a load really took
        // time, "at least 0" only that it succeeded. Asking is not passive either, as
        // checkLoadings() is what moves a batch on to its next status.
        for (int frames = 0; frames < limit; ++frames)
        {
            if (batch.checkLoadings() == wanted)
                return frames;
            frame();
        }
        // The last frame's result still needs one more look. A batch that never gets there gives
        // -1, which fails both kinds of caller check.
        return batch.checkLoadings() == wanted ? limit : -1;
    }
    template <typename T = QK_ScenesBatch>
    T& batch(const char* name, View::MaskIds mask = View::MASKID_MAIN, int fullLoad = 0)
    {
        auto owned = std::make_unique<T>(mask, fullLoad);
        owned->m_name = name;
        T& result = *owned;
        // The vector owns the batch by pointer, so the reference handed out stays valid when later
        // batches make the vector grow. It ends when TearDown() clears the vector.
        m_batches.push_back(std::move(owned));
        return result;
    }
    static Pickable* find(Scene* scene, const char* name)
    {
        // A null scene gives a null object, so a sub-scene that did not arrive shows up in the
        // caller's ASSERT_NE and not as a crash here.
        return scene ? scene->getPickableFromUserFriendly(String8(name)) : nullptr;
    }

    QANTest::LoadingWorld m_loading;
    // A reference to the pointer inside m_loading, not a second owner. It has to be declared after
    // m_loading, and it follows whatever SetUp() and TearDown() do to that pointer.
    std::unique_ptr<WorldManager>& m_worlds = m_loading.m_worlds;
    // Owned through the base type although batch() can make a QK_ScenesBatch_Layers, so the base
    // needs a virtual destructor.
    std::vector<std::unique_ptr<QK_ScenesBatch>> m_batches;
};

TEST_F(QK_ScenesBatchTest, ABatchWithoutScenesIsLoadedInsideLoad)
{
    QK_ScenesBatch& empty = batch("Empty");
    // Before load() the batch has no world: polls answer None, there are no resources to wait for,
    // and activate() must leave the status alone.
    EXPECT_EQ(empty.checkLoadings(), EGSLoadingStatus_None) << "never loaded";
    EXPECT_TRUE(empty.updateResourceLoadings());
    empty.activate(1);
    EXPECT_EQ(empty.getStatus(), EGSLoadingStatus_None);
    EXPECT_FALSE(empty.getSceneUID().isValid());

    // False means that nothing was spawned, not that the load failed: the world exists and the
    // status is Loaded by the time load() returns, without a single frame.
    EXPECT_FALSE(empty.load());
    EXPECT_EQ(empty.getStatus(), EGSLoadingStatus_Loaded);
    ASSERT_NE(empty.m_world, nullptr);
    EXPECT_EQ(empty.m_world->getRootScene()->getUniqueName(), String8("empty"));
    EXPECT_EQ(empty.getSceneUID(), empty.m_world->getRootScene()->getUID());
    empty.activate(1);
    EXPECT_EQ(empty.getStatus(), EGSLoadingStatus_Activated);
    EXPECT_TRUE(empty.m_world->isActive());
    // Deactivating goes back to Loaded, not to None: the world is kept and can be shown again
    // without a new load.
    empty.activate(0);
    EXPECT_EQ(empty.getStatus(), EGSLoadingStatus_Loaded);
    EXPECT_FALSE(empty.m_world->isActive());
}

TEST_F(QK_ScenesBatchTest, SubScenesAreSpawnedAgainAfterReleaseZeroAndForgottenAfterReleaseOne)
{
    QK_ScenesBatch& rooms = batch("Rooms");
    EXPECT_TRUE(rooms.addScene(Path(kRoom)));
    EXPECT_TRUE(rooms.addScene(Path(kHall)));
    // A spawned actor is named after its batch and its scene's path, joined by a colon.
    EXPECT_EQ(rooms.m_spawnActorInfo[0].m_friendlyName, String8("Rooms:world/room.isc"));
    // The second round adds no scene. It passes only if release(0) left the spawn list whole and
    // the batch able to load from it again.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        EXPECT_TRUE(rooms.load());
        EXPECT_EQ(rooms.getStatus(), EGSLoadingStatus_Loading);
        rooms.activate(1);
        EXPECT_EQ(rooms.getStatus(), EGSLoadingStatus_Loading) << "activation before Loaded does nothing";
        // The sub-scene actors exist as soon as load() returns, in the order of the addScene()
        // calls. The scenes they hold come later, from the loader thread, which is why they are
        // read after the wait.
        ASSERT_EQ(rooms.getSubSceneActorCount(), 2u);
        ASSERT_GE(framesUntil(rooms, EGSLoadingStatus_Loaded), 1) << "the loader takes frames";
        Scene* room = rooms.getSubSceneActorAt(0)->getSubScene();
        Scene* hall = rooms.getSubSceneActorAt(1)->getSubScene();
        ASSERT_NE(room, nullptr);
        ASSERT_NE(hall, nullptr);
        EXPECT_EQ(room->getPath(), Path(kRoom));
        const Pickable* lamp = find(room, "lamp");
        ASSERT_NE(lamp, nullptr);
        EXPECT_TRUE(rooms.isHostingActor(static_cast<const Actor*>(lamp)));
        // The hall's own sub-scene is hosted too.
        ASSERT_EQ(hall->m_SubSceneActors.size(), 1u);
        EXPECT_TRUE(rooms.isHostingActor(
            static_cast<const Actor*>(find(hall->m_SubSceneActors[0]->getSubScene(), "lamp"))));
        // Drops the world and its actors but keeps the list of scenes, as the counts below show: 0
        // sub-scene actors, 2 scenes to spawn.
        rooms.release(0);
        EXPECT_EQ(rooms.getStatus(), EGSLoadingStatus_None);
        EXPECT_EQ(rooms.m_world, nullptr);
        EXPECT_EQ(rooms.getSubSceneActorCount(), 0u);
        EXPECT_EQ(rooms.getSpawnCount(), 2u) << "the scenes are kept for the next load";
        EXPECT_FALSE(rooms.isHostingActor(static_cast<const Actor*>(lamp)));
        frame();
    }
    // The batch is already unloaded here, yet release(1) still has work to do: it empties the
    // spawn list that release(0) kept.
    rooms.release(1);
    EXPECT_EQ(rooms.getSpawnCount(), 0u);
    EXPECT_FALSE(rooms.load()) << "nothing left to spawn";
}

TEST_F(QK_ScenesBatchTest, AFullLoadWaitsForItsObjectsResources)
{
    QK_ScenesBatch& full = batch("Full", View::MASKID_MAIN, 1);
    full.addScene(Path(kRoom));
    full.load();
    // Let the sub-scene arrive before checking, so the lamp can be given a
    // resource of its own before the batch asks for them.
    SubSceneActor* holder = full.getSubSceneActorAt(0);
    // framesUntil() would not do here, since it calls checkLoadings() and the batch could then go
    // past the resource step while the lamp still has none. If 20 frames are not enough, the lamp
    // is not found and the ASSERT below ends the test.
    for (int i = 0; i < 20 && !holder->isOnFinalizeLoadedDone(); ++i)
        frame();
    Pickable* lamp = find(holder->getSubScene(), "lamp");
    ASSERT_NE(lamp, nullptr);
    // Added by hand because the cooked lamp names no resource. Without it the full load would have
    // nothing of the lamp's to wait for.
    const ResourceID bulb = lamp->getResourceContainer().addResourceFromURI(ResourceType_Sound, URI(Path("res/bulb.snd")));
    ASSERT_TRUE(bulb.isValid());

    // The sub-scene has arrived, but a full load goes to LoadingResources first, where a batch
    // made with 0 would not wait for its objects' resources.
    EXPECT_EQ(full.checkLoadings(), EGSLoadingStatus_LoadingResources);
    // The holder's resources are asked for at once, the objects' inside it
    // by the first poll.
    EXPECT_TRUE(holder->isRequestedLoading());
    EXPECT_FALSE(full.updateResourceLoadings()) << "the loader thread has not read it yet";
    EXPECT_TRUE(lamp->isRequestedLoading());
    // No frame has run since the last poll, so polling again must not change the answer.
    EXPECT_EQ(full.checkLoadings(), EGSLoadingStatus_LoadingResources);
    EXPECT_GE(framesUntil(full, EGSLoadingStatus_Loaded), 1);
    EXPECT_TRUE(lamp->isPhysicalReady());
    // The size matches the file BatchData wrote, so the resource was really read from disk and not
    // merely marked as ready.
    EXPECT_EQ(static_cast<QANTest::LoggedResource*>(bulb.getResource())->m_bytes.size(), 64u);
    // The test added this resource itself, so it also takes it away, before TearDown() destroys
    // the world around the lamp.
    lamp->getResourceContainer().removeResource(bulb);
}

TEST_F(QK_ScenesBatchTest, ShowingTheWorldAppliesTheViewMask)
{
    QK_ScenesBatch& shown = batch("Shown", View::MASKID_REMOTE);
    // The hall gives objects at two depths from one scene: the chair directly in it and the lamp
    // in its nested room.
    shown.addScene(Path(kHall));
    shown.load();
    ASSERT_GE(framesUntil(shown, EGSLoadingStatus_Loaded), 0);
    Scene* hall = shown.getSubSceneActorAt(0)->getSubScene();
    Pickable* chair = find(hall, "chair");
    Pickable* lamp = find(hall->m_SubSceneActors[0]->getSubScene(), "lamp");
    ASSERT_NE(chair, nullptr);
    ASSERT_NE(lamp, nullptr);
    // The view mask is kept in the object's world update element, so the checks below need both
    // elements to exist.
    ASSERT_NE(chair->getWorldUpdateElement(), nullptr);
    ASSERT_NE(lamp->getWorldUpdateElement(), nullptr);

    shown.activate(1);
    EXPECT_EQ(chair->getWorldUpdateElement()->m_viewMask, u32(View::MASKID_REMOTE));
    EXPECT_EQ(lamp->getWorldUpdateElement()->m_viewMask, u32(View::MASKID_REMOTE)) << "through the nested sub-scene";
    // The mask is changed behind the batch's back and then applied by hand. The argument says
    // whether to reset: 0 writes m_activeMaskId to the objects, 1 writes 0 whatever m_activeMaskId
    // holds.
    shown.m_activeMaskId = View::MASKID_ALL;
    shown.applyDisplayView(0);
    EXPECT_EQ(lamp->getWorldUpdateElement()->m_viewMask, 0xFFFFFFFFu);
    shown.applyDisplayView(1);
    EXPECT_EQ(chair->getWorldUpdateElement()->m_viewMask, 0u) << "reset";
}

TEST(QK_ScenesBatch, UIDisplayMasksOfViewMasks)
{
    struct Row
    {
        u32 view;
        u32 ui;
    };
    // The rows fit a signed minimum with 3. Small values pass through, larger ones become 3, and
    // values with the top bit set count as negative and come back unchanged. It is a limit and not
    // a bit mask: 5 gives 3, where 5 & 3 would give 1.
    const Row rows[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {5, 3}, {0x7FFFFFFFu, 3}, {0xFFFFFFFFu, 0xFFFFFFFFu},
                        {0x80000000u, 0x80000000u}};
    for (const Row& row : rows)
        EXPECT_EQ(QK_ScenesBatch::toUIDisplayMask(View::MaskIds(row.view)), row.ui) << row.view;
}

TEST_F(QK_ScenesBatchTest, LayersAreShownOneByOne)
{
    auto& hud = batch<QK_ScenesBatch_Layers>("Hud", View::MASKID_MAIN);
    EXPECT_FALSE(hud.addScene(Path(kRoom))) << "layers only";
    EXPECT_TRUE(hud.addLayer("room", Path(kRoom)));
    // A layer whose scene the data does not give: switched, never spawned.
    EXPECT_TRUE(hud.addLayer("none", Path()));
    // This is layer 2 but only the second scene to spawn, so its sub-scene actor has index 1. From
    // the scene-less layer on, the two indexes no longer agree.
    EXPECT_TRUE(hud.addLayer("hall", Path(kHall)));
    // A name can be used once: the second "room" is refused although its path differs, and neither
    // count below includes it.
    EXPECT_FALSE(hud.addLayer("room", Path(kHall)));
    EXPECT_EQ(hud.getLayerCount(), 3u);
    EXPECT_EQ(hud.getSpawnCount(), 2u);
    hud.load();
    ASSERT_GE(framesUntil(hud, EGSLoadingStatus_Loaded), 0);
    // Sub-scene actor indexes, not layer indexes: 0 belongs to "room" and 1 to "hall". This lamp
    // is the one in the room layer, not the one nested in the hall.
    Pickable* lamp = find(hud.getSubSceneActorAt(0)->getSubScene(), "lamp");
    Pickable* chair = find(hud.getSubSceneActorAt(1)->getSubScene(), "chair");
    ASSERT_NE(lamp, nullptr);
    ASSERT_NE(chair, nullptr);

    EXPECT_FALSE(hud.activateLayer("missing", 1));
    // The layer's scene gets the batch's mask when switched on, and 0 when switched off further
    // down.
    EXPECT_TRUE(hud.activateLayer("room", 1));
    EXPECT_EQ(hud.getLayerAt(0).m_active, 1);
    EXPECT_EQ(lamp->getWorldUpdateElement()->m_viewMask, u32(View::MASKID_MAIN));
    // The same value again changes nothing.
    lamp->getWorldUpdateElement()->setViewMask(7);
    EXPECT_TRUE(hud.activateLayer("room", 1));
    EXPECT_EQ(lamp->getWorldUpdateElement()->m_viewMask, 7u);
    EXPECT_TRUE(hud.activateLayer("room", 0));
    EXPECT_EQ(lamp->getWorldUpdateElement()->m_viewMask, 0u);
    // The layer after the scene-less one still drives its own scene.
    EXPECT_TRUE(hud.activateLayer("none", 1));
    EXPECT_EQ(hud.getLayerAt(1).m_active, 1);
    // Cleared first, so that the mask found after the next call can only have been written by it.
    chair->getWorldUpdateElement()->setViewMask(0);
    EXPECT_TRUE(hud.activateLayer("hall", 1));
    EXPECT_EQ(chair->getWorldUpdateElement()->m_viewMask, u32(View::MASKID_MAIN));
    // Showing the hall must leave the room's own lamp hidden, as each layer touches its own scene
    // and no other.
    EXPECT_EQ(lamp->getWorldUpdateElement()->m_viewMask, 0u);
    EXPECT_TRUE(hud.activateLayer("hall", 0));

    // The whole batch marks every layer without touching the masks.
    chair->getWorldUpdateElement()->setViewMask(6);
    // World and status are set by hand so that activate(0) meets a batch that counts as activated.
    // The layers "room" and "hall" are already off, which leaves "none" as the one whose mark has
    // to change from 1 to 0. The 6 written to the chair is a marker that any mask update would
    // overwrite.
    hud.m_world->setActive(0);
    hud.m_status = EGSLoadingStatus_Activated;
    hud.activate(0);
    EXPECT_EQ(hud.getLayerAt(0).m_active, 0);
    EXPECT_EQ(hud.getLayerAt(1).m_active, 0);
    EXPECT_EQ(hud.getLayerAt(2).m_active, 0);
    EXPECT_EQ(chair->getWorldUpdateElement()->m_viewMask, 6u);
    hud.release(1);
    EXPECT_EQ(hud.getLayerCount(), 0u);
}

TEST_F(QK_ScenesBatchTest, ASingleSceneBecomesTheWorld)
{
    QK_ScenesBatch& single = batch("Single");
    single.addScene(Path(kHall));
    // The hall added just above is dropped: a single load releases the batch with its scene list
    // before it starts.
    single.loadSingleScene(Path(kRoom));
    EXPECT_EQ(single.getSpawnCount(), 0u) << "released first";
    EXPECT_EQ(single.getStatus(), EGSLoadingStatus_Loading);
    ASSERT_GE(framesUntil(single, EGSLoadingStatus_Loaded), 1);
    // The lamp is looked up in the root scene itself. With addScene() it would sit one level down,
    // inside a sub-scene actor, and here there are none of those.
    EXPECT_NE(find(single.m_world->getRootScene(), "lamp"), nullptr);
    EXPECT_EQ(single.getSubSceneActorCount(), 0u);
}

// A brick that holds one scene for as many of the conductor's questions as
// it is told (for ever by default).
class HoldingBrick : public ConductorBrick
{
public:
    bool isSceneNeeded(ObjectRef scene) const override
    {
        // Questions about other scenes are neither held nor counted, so s_questions measures only
        // how often the scene under test was asked about.
        if (scene != s_scene)
            return false;
        // Counted before the compare: with s_holdFor at 5, questions 1 to 5 hold the scene and the
        // sixth lets it go. With 0, the first question already gets a no.
        ++s_questions;
        return s_questions <= s_holdFor;
    }
    String8 getBrickName() const override { return String8("HoldingBrick"); }
    String8 getBrickInfos() const override { return String8(); }

    // Static, since the conductor creates the brick from its type and the test needs to steer it
    // from outside. The values outlive a brick, so each case has to set all three anew.
    static inline ObjectRef s_scene;
    static inline u32 s_holdFor = 0xFFFFFFFFu;
    static inline u32 s_questions = 0;
};

TEST_F(QK_ScenesBatchTest, ADestroyedScreenNeverUnloadsScenesTheConductorStillReads)
{
    struct Case
    {
        const char* name;
        u32 holdFor;
        bool deferred;
    };
    const Case cases[] = {
        {"the conductor lets go while the screen pumps it", 5, false},
        {"the conductor keeps the scene past the pumping", 0xFFFFFFFFu, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Conductor conductor;
        QK_GameScreen screen;
        QK_ScenesBatch* song = screen.createSceneBatch<QK_ScenesBatch>("Song", View::MASKID_MAIN, 0);
        ASSERT_NE(song, nullptr);
        EXPECT_EQ(song->getName(), String8("Song"));
        // A batch without scenes is loaded inside load(), so its world and the root scene's id can
        // be used at once, without running frames.
        song->load();
        World* world = song->m_world;
        ASSERT_TRUE(song->getSceneUID().isValid());
        HoldingBrick::s_scene = song->getSceneUID();
        HoldingBrick::s_holdFor = c.holdFor;
        HoldingBrick::s_questions = 0;
        BlockDescriptor block;
        block.m_autoRemove = true;
        ASSERT_NE(conductor.addBrick<HoldingBrick>(MusicScoreType_Gameplay,
                                                   conductor.addBlock(MusicScoreType_Gameplay, block), BrickDescriptor()),
                  nullptr);
        EXPECT_TRUE(screen.isUsedByConductor());
        {
            LogSilencer quiet;
            // destroy() gives the conductor a limited number of rounds to let go. In the first
            // case the sixth question frees the scene and the batch is deleted here; in the second
            // the rounds run out and the batch is put aside with its world.
            screen.destroy();
        }
        EXPECT_EQ(screen.getSceneBatchCount(), 0u);
        // Bounded: one question a round and a few around them.
        EXPECT_LE(HoldingBrick::s_questions, QK_GameScreen::CONDUCTOR_WAIT_ROUNDS + 4);
        // The pointer is only compared with the manager's list and never followed, because in the
        // first case the world is already gone.
        EXPECT_EQ(m_worlds->isWorldListed(world), c.deferred) << "the world goes with its batch";
        // The answer is the number of batches still waiting. The brick still holds its scene in
        // the second case, so that batch has to survive this call.
        EXPECT_EQ(QK_GameScreen::releaseDeferredBatches(false), c.deferred ? 1u : 0u);
        // A later frame deletes it once the conductor has let go.
        HoldingBrick::s_holdFor = 0;
        EXPECT_EQ(QK_GameScreen::releaseDeferredBatches(false), 0u);
        EXPECT_FALSE(m_worlds->isWorldListed(world));
        frame();
    }
}

// The generic screen's two active states on one screen: a new map request
// while a map plays takes the map's block off the gameplay score before the
// next map replaces the world (the old scenes are never read by a stale block).
TEST_F(QK_ScenesBatchTest, ASecondMapRequestTearsDownTheFirstMapsBlockBeforeItLoads)
{
    Conductor conductor;
    QK_GameManager game;
    QK_GameScreen screen;
    // The screen owns this batch, not m_batches, so destroy() at the end of the test is what
    // releases it.
    ASSERT_NE(screen.createSceneBatch<QK_ScenesBatch>("Gameplay_Generic", View::MASKID_ALL, 0), nullptr);
    QK_GSS_AutostartMap autostart;
    QK_GSS_AutoloadMap autoload;
    autostart.m_gameScreen = &screen;
    autoload.m_gameScreen = &screen;
    // The screen's order: the main loop, then the loader.
    auto step = [&] {
        // The order matters: the autostart state has to drop its block before the autoload state
        // replaces the world that block plays on.
        EXPECT_EQ(autostart.process(0.1f), EGSState_ReturnRunning);
        EXPECT_EQ(autoload.process(0.1f), EGSState_ReturnRunning);
    };

    // loadMap() only leaves a request. The states act on it when processed, and the request reads
    // 0 once the autoload state has taken it.
    game.loadMap(Path(kRoom));
    step();
    EXPECT_EQ(game.getLoadMapRequested(), 0);
    EXPECT_EQ(autostart.m_useConductor, 0) << "no world yet: nothing to tear down";
    QK_ScenesBatch& maps = *screen.getSceneBatchAt(0);
    ASSERT_GE(framesUntil(maps, EGSLoadingStatus_Loaded), 1);
    World* first = screen.getWorld();
    ASSERT_NE(first, nullptr);
    // The first map's media, as the load notice puts them on the score (the
    // test scene has no music track to do it).
    BlockDescriptor block;
    block.m_autoRemove = false;
    autostart.m_blockId = conductor.addBlock(MusicScoreType_Gameplay, block);
    autostart.m_useConductor = 1;
    // Copied, because the state sets m_blockId back to 0 when it removes the block, and the score
    // is searched by this id afterwards.
    const u32 firstBlock = autostart.m_blockId;
    const Block* playing = conductor.getScore(MusicScoreType_Gameplay)->findBlockById(firstBlock);
    ASSERT_NE(playing, nullptr);
    ASSERT_FALSE(playing->isDisabled());

    game.loadMap(Path(kHall));
    // Only the first half of step() runs, so the moment between the two states can be looked at:
    // the block is off the score while the world is still the first map's.
    EXPECT_EQ(autostart.process(0.1f), EGSState_ReturnRunning);
    // Removed blocks are disabled at once and deleted by the score's update.
    const Block* removed = conductor.getScore(MusicScoreType_Gameplay)->findBlockById(firstBlock);
    // Both outcomes are right, depending on whether the score has been updated since. What must
    // not be found is a block that is still enabled.
    EXPECT_TRUE(removed == nullptr || removed->isDisabled());
    EXPECT_EQ(autostart.m_blockId, 0u);
    EXPECT_EQ(autostart.m_useConductor, 0);
    EXPECT_EQ(screen.getWorld(), first) << "the block goes before the map";
    EXPECT_EQ(autoload.process(0.1f), EGSState_ReturnRunning);
    EXPECT_EQ(game.getLoadMapRequested(), 0);
    ASSERT_GE(framesUntil(maps, EGSLoadingStatus_Loaded), 1);
    EXPECT_NE(find(screen.getWorld()->getRootScene(), "chair"), nullptr);
    // The hall's own lamp is inside its nested room, which a search of the root scene does not
    // reach, so a lamp found here would come from the old map.
    EXPECT_EQ(find(screen.getWorld()->getRootScene(), "lamp"), nullptr);
    // With nothing on the score, a further request only loads.
    game.loadMap(Path(kRoom));
    step();
    EXPECT_EQ(autostart.m_useConductor, 0);
    ASSERT_GE(framesUntil(maps, EGSLoadingStatus_Loaded), 1);
    EXPECT_NE(find(screen.getWorld()->getRootScene(), "lamp"), nullptr);
    screen.destroy();
}

} // namespace

namespace
{

using namespace QAN;

// The loading state over a real batch: an empty path (a scene the
// configuration lacks) is left out, so a batch of only such paths is loaded
// at once; the status asked for on load is set from inside the notice,
// before the state itself answers.
TEST_F(QK_ScenesBatchTest, TheLoadScenesStateSwitchesTheScreenInsideTheNoticeAndSkipsEmptyPaths)
{
    struct Row
    {
        const char* name;
        std::vector<const char*> paths;
        bool loadedAtOnce;
    };
    // Each row ends with its one empty path, so the spawn count expected after init() is the
    // number of paths less one: 0 for the first row, 1 for the second.
    const Row rows[] = {{"only an empty path", {""}, true}, {"a real scene and an empty path", {kRoom, ""}, false}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        QK_GameScreen screen;
        QK_ScenesBatch& loaded = batch(row.name);
        QK_GSS_LoadScenes state(&loaded);
        state.m_gameScreen = &screen;
        state.m_statusOnLoad = EGSStatus_InitReady;
        for (const char* path : row.paths)
            state.addScenePath(Path(path));
        // init() hands the paths to the batch and starts its load, so the batch's spawn count and
        // status can be checked straight after it.
        ASSERT_EQ(state.init(), EGSState_ReturnSuccess);
        EXPECT_EQ(loaded.getSpawnCount(), row.paths.size() - 1);
        EXPECT_EQ(loaded.getStatus() == EGSLoadingStatus_Loaded, row.loadedAtOnce);
        // Still running even in the row whose batch is loaded already: the state waits for the
        // notice and does not go by the batch's status.
        EXPECT_EQ(state.process(0.1f), EGSState_ReturnRunning);
        ASSERT_GE(framesUntil(loaded, EGSLoadingStatus_Loaded), 0);
        EXPECT_EQ(screen.getStatus(), EGSStatus_None);
        // The notice is sent by hand. The screen's status is read before the next process(), which
        // shows that the switch happens in the notice itself.
        state.onLoadDone(&loaded);
        EXPECT_EQ(screen.getStatus(), EGSStatus_InitReady) << "switched inside the notice";
        EXPECT_EQ(state.process(0.1f), EGSState_ReturnSuccess);
        state.cancel();
        EXPECT_EQ(loaded.getSpawnCount(), 0u) << "a cancel forgets the scenes";
    }
}

// Pages tell the screens they are there; a screen keeps the pages of its own
// scenes, once per name.
TEST_F(QK_ScenesBatchTest, APageScreenKeepsTheFirstPageOfANameAmongItsOwnScenes)
{
    QK_GS_Page screen;
    QK_ScenesBatch* own = screen.createSceneBatch<QK_ScenesBatch>("own", View::MASKID_MAIN, 0);
    own->addScene(Path(kRoom));
    own->addScene(Path(kHall));
    QK_ScenesBatch& elsewhere = batch("elsewhere");
    elsewhere.addScene(Path(kRoom));
    own->load();
    elsewhere.load();
    ASSERT_GE(framesUntil(*own, EGSLoadingStatus_Loaded), 0);
    ASSERT_GE(framesUntil(elsewhere, EGSLoadingStatus_Loaded), 0);
    Scene* hall = own->getSubSceneActorAt(1)->getSubScene();
    ASSERT_NE(hall, nullptr);
    ASSERT_EQ(hall->m_SubSceneActors.size(), 1u);
    // Three actors share the name "lamp": one in the screen's own room, one in the room nested in
    // its hall, and one in a batch the screen does not own. The chair is the screen's own but gets
    // no page.
    Actor* first = static_cast<Actor*>(find(own->getSubSceneActorAt(0)->getSubScene(), "lamp"));
    Actor* second = static_cast<Actor*>(find(hall->m_SubSceneActors[0]->getSubScene(), "lamp"));
    Actor* foreign = static_cast<Actor*>(find(elsewhere.getSubSceneActorAt(0)->getSubScene(), "lamp"));
    Actor* plain = static_cast<Actor*>(find(hall, "chair"));
    ASSERT_TRUE(first && second && foreign && plain);
    for (Actor* actor : {first, second, foreign})
        actor->AddComponent(new (MemoryId::mId_Gameplay) QK_UIPage(), 0);

    auto tell = [&screen](const StringID& tag, Actor* actor) {
        QK_UIEventBase event(tag, actor->getRef());
        screen.processEvent(&event);
    };
    // The two to be refused go first, while no page is kept, so they cannot be turned away merely
    // for a name already taken. "second" comes after "first" and is refused for just that.
    for (Actor* actor : {foreign, plain, first, second})
        tell(QK_UIEventBase::s_PageRegisterID, actor);
    ASSERT_EQ(screen.m_relatedPages.size(), 1u) << "hosted elsewhere, no page, or a name already kept";
    EXPECT_EQ(screen.getRelatedPage(), first);
    EXPECT_EQ(first->GetComponent<QK_UIPage>()->getGSPage(), &screen);
    EXPECT_EQ(second->GetComponent<QK_UIPage>()->getGSPage(), nullptr);
    // The second lamp's page was never kept, yet its name matches the first one's, which is enough
    // to remove it. With the name free, the same actor is accepted below.
    tell(QK_UIEventBase::s_PageUnregisterID, second);
    EXPECT_TRUE(screen.m_relatedPages.empty()) << "unregistered by name";
    tell(QK_UIEventBase::s_PageRegisterID, second);
    EXPECT_EQ(screen.getRelatedPage(), second);
}

} // namespace
