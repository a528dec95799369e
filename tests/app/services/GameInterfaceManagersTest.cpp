// The generic and the game interface bring their managers up and down in
// fixed orders (recorded step by step), serve the delayed events, the save
// notice and the views' cameras each frame, and keep what others made.

#include "QK/gameplay/Managers/QK_DLCManager.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineManager.h"
#include "QK/gameplay/Misc/QK_GameInterface.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/Adapter_Savegame.h"
#include "engine/actors/components/Camera/CameraControllerManager.h"
#include "engine/display/Camera.h"
#include "engine/display/View.h"
#include "engine/musicband/Conductor.h"
#include "engine/singleton/Singletons.h"
#include "gameplay/Components/Common/LinkComponent.h"
#include "gameplay/Components/Common/VirtualLinkComponent.h"
#include "gameplay/Events/GameplayEvents.h"
#include "gameplay/Managers/CheatManager.h"
#include "gameplay/Managers/DRCInteractManager.h"
#include "gameplay/Managers/EventDelayHandler.h"
#include "gameplay/Managers/FactionManager.h"
#include "gameplay/Managers/GameDataManager.h"
#include "gameplay/Managers/GameManager.h"
#include "gameplay/Managers/GameMaterialManager.h"
#include "gameplay/Managers/PadRumbleManager.h"
#include "gameplay/Managers/TaskManager.h"
#include "online/tracking/QK_OfflineClustering.h"
#include "online/tracking/QK_TrackingManager.h"
#include "online/tracking/QK_TrackingTagsCollection.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

using namespace QAN;

namespace
{

// Records the steps of init and end while it lives.
struct StepRecorder
{
    std::vector<std::string> steps;
    StepRecorder()
    {
        // The callback captures nothing and gets the recorder through the context pointer.
        GameInterface::setStepObserver([](const char* step, void* self) {
            static_cast<StepRecorder*>(self)->steps.emplace_back(step);
        }, this);
    }
    // The observer is static and holds this object's address, so it must be cleared before the
    // object goes. It is set to none, not to an earlier observer, so recorders should not overlap.
    ~StepRecorder() { GameInterface::setStepObserver(nullptr, nullptr); }
};

// A bare name marks the making of a manager, and "::init" a separate later step: the faction and
// rumble managers are started only after the link, delay and interact managers exist.
const std::vector<std::string> s_genericInit = {
    "VirtualLinksManager", "initFactories", "FactionManager", "LinkManager", "PadRumbleManager",
    "EventDelayHandler", "DRCInteractManager", "FactionManager::init", "PadRumbleManager::init",
    "CameraControllerManager", "CheatManager", "SceneConfigManager::loadDefault", "TaskManager"};
// This is not the reverse of the start: the virtual links manager is made first but goes second to
// last. The camera controller and cheat managers are missing because they outlive end().
const std::vector<std::string> s_genericEnd = {"~PadRumbleManager", "~FactionManager", "~LinkManager",
                                               "~EventDelayHandler", "~DRCInteractManager",
                                               "~VirtualLinksManager", "~TaskManager"};
// All nine managers are made before the first of the four "::init" steps, so those steps can rely
// on the others being there. Only the template load comes in between, right after the game manager
// is made.
const std::vector<std::string> s_gameInit = {
    "QK_DLCManager", "GameDataManager", "QK_GameManager", "GameManager::loadTemplate", "GameMaterialManager",
    "Conductor", "QK_TimelineManager", "QK_TrackingTagsCollection", "QK_TrackingManager", "QK_OfflineClustering",
    "GameManager::init", "GameDataManager::init", "QK_TrackingTagsCollection::init", "QK_OfflineClustering::init"};
// Two groups, each in reverse order of creation: first the timeline back to the DLC manager, then
// the three tracking ones, although these were made last.
const std::vector<std::string> s_gameEnd = {
    "~QK_TimelineManager", "~Conductor", "~GameMaterialManager", "~QK_GameManager", "~GameDataManager",
    "~QK_DLCManager", "~QK_OfflineClustering", "~QK_TrackingManager", "~QK_TrackingTagsCollection"};

// The first list is taken by value, so the shared expected lists stay unchanged.
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The nine top managers of the game, by their instance pointers.
std::vector<const void*> gameManagers()
{
    // The pointers are read afresh on each call, so the same helper serves the check after init
    // (all set) and the one after end (all null).
    return {QK_DLCManager::getptr(),        GameDataManager::s_instance,
            GameManager::s_instance,        GameMaterialManager::s_instance,
            Conductor::getptr(),            QK_TimelineManager::get(),
            QK_TrackingTagsCollection::getptr(), QK_TrackingManager::getptr(),
            QK_OfflineClustering::getptr()};
}

// A game manager that records the save notices it is asked for.
struct RecordingGameManager : GameManager
{
    int asked = 0;
    void displaySaveNotification(int visible, int force) override
    {
        // Only a request to show the notice without force counts. Hiding it or forcing it leaves
        // the count alone.
        if (visible && !force)
            ++asked;
    }
};

} // namespace

TEST(GameInterfaceManagers, BothInterfacesStartAndEndInTheirOrders)
{
    {
        // Declared before the interface, so it is destroyed after it and the observer stays valid
        // for the interface's whole life.
        StepRecorder record;
        GameInterface game;
        game.init();
        EXPECT_EQ(record.steps, s_genericInit);
        ASSERT_NE(VirtualLinksManager::getInstance(), nullptr);
        EXPECT_NE(LinkManager::s_instance, nullptr);
        EXPECT_NE(FactionManager::s_instance, nullptr);
        EXPECT_NE(PadRumbleManager::s_instance, nullptr);
        EXPECT_NE(EventDelayHandler::s_instance, nullptr);
        EXPECT_NE(DRCInteractManager::ms_instance, nullptr);
        ASSERT_NE(TaskManager::getInstance(), nullptr);
        EXPECT_NE(CameraControllerManager::getManagerFromId(1), nullptr);
        // Cleared between init and end so that each list is compared by itself.
        record.steps.clear();
        game.end();
        EXPECT_EQ(record.steps, s_genericEnd);
        EXPECT_EQ(VirtualLinksManager::getInstance(), nullptr);
        EXPECT_EQ(LinkManager::s_instance, nullptr);
        EXPECT_EQ(FactionManager::s_instance, nullptr);
        EXPECT_EQ(PadRumbleManager::s_instance, nullptr);
        EXPECT_EQ(EventDelayHandler::s_instance, nullptr);
        EXPECT_EQ(DRCInteractManager::ms_instance, nullptr);
        EXPECT_EQ(TaskManager::getInstance(), nullptr);
        // The camera controller stays for the views.
        EXPECT_NE(CameraControllerManager::getManagerFromId(1), nullptr);
    }
    // end() leaves the camera controller alive, so the test removes it by hand before the next
    // interface starts.
    CameraControllerManager::destroy();

    StepRecorder record;
    QK_GameInterface game;
    game.init();
    EXPECT_EQ(record.steps, joined(s_genericInit, s_gameInit));
    for (const void* manager : gameManagers())
        EXPECT_NE(manager, nullptr);
    // The save manager the game manager made holds the clustering's record.
    ASSERT_NE(QK_SaveManager::getptr(), nullptr);
    EXPECT_NE(QK_SaveManager::getptr()->findRegisteredSavableObjectById(StringID("QK_OfflineClustering").getId()),
              nullptr);
    record.steps.clear();
    game.end();
    // The game's own managers go first, while the generic ones still exist.
    EXPECT_EQ(record.steps, joined(s_gameEnd, s_genericEnd));
    for (const void* manager : gameManagers())
        EXPECT_EQ(manager, nullptr);

    // A second end finds nothing to destroy and harms nothing.
    record.steps.clear();
    game.end();
    // Steps are reported even when there is nothing left to destroy, so the second list equals the
    // first.
    EXPECT_EQ(record.steps, joined(s_gameEnd, s_genericEnd));
    destroySingletonInstance<Conductor>();
    EXPECT_EQ(Conductor::getptr(), nullptr);
    CameraControllerManager::destroy();
}

TEST(GameInterfaceManagers, CameraControllerOfIdOneIsReplacedAndAGivenCheatManagerKept)
{
    CameraControllerManager* earlier = CameraControllerManager::create<CameraControllerManager>(1);
    ASSERT_NE(earlier, nullptr);
    CheatManager* given = new (MemoryId::mId_Singleton) CheatManager();
    Singletons::setCheatManager(given);
    {
        GameInterface game;
        game.init();
        // The count stays at 1, so init does not put a second controller beside the earlier one.
        // The earlier pointer must not be used from here on.
        EXPECT_EQ(CameraControllerManager::getManagerCount(), 1u);
        EXPECT_NE(CameraControllerManager::getManagerFromId(1), nullptr);
        EXPECT_EQ(Singletons::get()->m_CheatManager, given);
        game.end();
    }
    EXPECT_EQ(Singletons::get()->m_CheatManager, given);
    // The test still owns the manager it handed in. The singleton pointer is emptied before the
    // delete so that it never points at freed memory.
    Singletons::setCheatManager(nullptr);
    deleteCategory(given);
    {
        // Without one, init makes a cheat manager; it outlives end and goes
        // with the interface.
        GameInterface game;
        game.init();
        EXPECT_NE(Singletons::get()->m_CheatManager, nullptr);
        game.end();
        EXPECT_NE(Singletons::get()->m_CheatManager, nullptr);
    }
    EXPECT_EQ(Singletons::get()->m_CheatManager, nullptr);
    CameraControllerManager::destroy();
}

TEST(GameInterfaceManagers, PausedGameHoldsDelayedEventsButStillAsksForTheSaveNotice)
{
    GameInterface game;
    game.init();
    // The generic interface makes no game manager, so constructing this one is what puts it in
    // place to receive the notice requests.
    RecordingGameManager manager;
    Adapter_Savegame* savedAdapter = Singletons::get()->m_Adapter_Savegame;
    Adapter_Savegame saves;
    Singletons::get()->m_Adapter_Savegame = &saves;

    struct Case
    {
        int paused;
        int saving;
        bool eventsAdvance;
        int notices;
    };
    // The rows cover all four combinations. Events depend on the pause alone and the notice on
    // saving alone: with both set, the event waits but one notice is asked for.
    for (const Case& c : {Case{0, 0, true, 0}, Case{1, 0, false, 0}, Case{1, 1, false, 1}, Case{0, 1, true, 1}})
    {
        SCOPED_TRACE(::testing::Message() << "paused " << c.paused << " saving " << c.saving);
        manager.m_isInPause = c.paused;
        manager.asked = 0;
        saves.m_isSaving = c.saving;
        vector<EventDelayHandler::DelayedChild> nobody;
        // The event has no receivers; it is queued only to show whether the queue moves. The test
        // does not delete it after handing it over.
        EventDelayHandler::s_instance->queueEvent(new (MemoryId::mId_Serialization) EventShow(), nobody);
        game.postWorldUpdate(0.1f);
        EXPECT_EQ(EventDelayHandler::s_instance->getPending().empty(), c.eventsAdvance);
        EXPECT_EQ(manager.asked, c.notices);
        // Unpausing and updating once more drains an event held back by the pause, so the next row
        // starts with an empty queue. This update may ask for another notice, which is why the
        // count was checked before it and is reset at the top of the loop.
        manager.m_isInPause = 0;
        game.postWorldUpdate(0.1f);
        EXPECT_TRUE(EventDelayHandler::s_instance->getPending().empty());
    }
    // The adapter is a local object, so the singleton must stop pointing at it before the test
    // returns.
    Singletons::get()->m_Adapter_Savegame = savedAdapter;
    game.end();
    CameraControllerManager::destroy();
}

TEST(GameInterfaceManagers, OnlyActiveViewsWithACameraGetACameraUpdate)
{
    GameInterface game;
    View* active = View::createView("active", 0, 0);
    View* inactive = View::createView("inactive", 0, 0);
    View* cameraless = View::createView("cameraless", 0, 0);
    ASSERT_TRUE(active && inactive && cameraless);
    Camera first, second;
    // 123 is only a marker: a camera update overwrites the near distance, so a changed value shows
    // which camera was touched.
    first.m_near = second.m_near = 123.0f;
    active->m_camera = &first;
    active->m_isActive = 1;
    inactive->m_camera = &second;
    inactive->m_isActive = 0;
    // Active but without a camera: the update has to pass over this view rather than follow a
    // missing pointer.
    cameraless->m_isActive = 1;
    game.updateViewsBehavior(1.0f / 60.0f);
    EXPECT_NE(first.m_near, 123.0f);
    EXPECT_EQ(second.m_near, 123.0f);
    // The cameras are locals of the test, so they are detached before the views are deleted.
    active->m_camera = inactive->m_camera = nullptr;
    View::deleteView(active);
    View::deleteView(inactive);
    View::deleteView(cameraless);
}
