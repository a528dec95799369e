/*
 * Starts and stops the engine's services by walking three constant tables of steps over one static
 * record. init runs the start-up table, destroy the orderly teardown and fastDestroy the short
 * power-off one; m_bInit gates them, so one start is followed by one kind of teardown. runSteps is
 * the shared path: it tells the observer, logs an unavailable step the first time, then calls the
 * step's function on the record. Table order carries the dependencies between services, so moving
 * a line can break a neighbour. The query functions read the same tables, so their names and
 * counts match what runs.
 */
#include "engine/singleton/Singletons.h"

#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "core/Log.h"
#include "core/file/FileServer.h"
#include "core/memory/Memory.h"
#include "core/object/IDServer.h"
#include "core/strings/String8.h"
#include "engine/file/BundleManager.h"
#include "engine/AdaptersInterfaces/Adapter_Savegame.h"
#include "engine/AdaptersInterfaces/KinectAdapter.h"
#include "engine/AdaptersInterfaces/SoundAdapter.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/AdaptersInterfaces/SmartGlassAdapter.h"
#include "engine/AdaptersInterfaces/TrackingAdapter.h"
#include "engine/AdaptersInterfaces/UnlockAdapter.h"
#include "engine/AdaptersInterfaces/UserGeneratedContentAdapter.h"
#include "engine/AdaptersInterfaces/VideoFeedAdapter.h"
#include "engine/animation/AnimManager.h"
#include "engine/actors/components/Camera/CameraControllerManager.h"
#include "engine/actors/managers/ActorsManager.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/display/UVAtlasManager.h"
#include "engine/display/View.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/factory/EngineBaseObjectFactory.h"
#include "engine/file/FileManager.h"
#include "engine/file/HttpFile/HTTPFileServiceProvider.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/display/particle/ParticuleGenerator.h"
#include "engine/resources/DlcManager.h"
#include "engine/resources/InstallManager.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/rewards/RewardManager.h"
#include "engine/scene/AliasManager.h"
#include "engine/sound/AuloInterface.h"
#include "engine/scene/WorldManager.h"
#include "gameplay/Managers/RegionsManager.h"
#include "gameplay/Managers/StimsManager.h"
#include "gameplay/Managers/WaypointsManager.h"
#include "gameplay/SceneConfigs/SceneConfigManager.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/singleton/OLM_PeltaInterface.h"
#include "engine/singleton/PhysWorld.h"
#include "engine/singleton/TapeFileWatcher.h"
#include "engine/singleton/XMLConfig.h"
#include "engine/sound/MetronomeManager.h"
#include "engine/sound/SoundManager.h"
#include "engine/actors/managers/ContextIconsManager.h"
#include "engine/actors/managers/UIMenuManager.h"
#include "engine/actors/managers/FeedbackFXManager.h"
#include "engine/actors/managers/UITextManager.h"
#include "engine/zinput/ZInputManager.h"

#include <atomic>

namespace QAN
{

// constinit makes the compiler reject a record that needs run-time construction. The null slots
// and default rates are therefore in place before any dynamic initialiser can call get().
constinit Singletons Singletons::s_instance;

namespace
{

using StepFunction = void (*)(Singletons& record);

// One step of start-up or teardown. A step that is not available stands for
// a service this build does not have yet: it creates nothing, and at
// teardown it only checks that nobody filled its slot.
struct Step
{
    // A string literal in each table entry, so the pointers returned by the name getters stay
    // valid for the whole run.
    const char* name;
    // Null for a plain missing step. A captureless lambda converts to this pointer type, so a step
    // reaches its slot through the record argument.
    StepFunction run;
    // Independent of run: a QAN_KEEP step is unavailable yet still has a function to call.
    bool available;
};

// Atomic so that a store in setStepObserver does not race with the load in runSteps; null means
// nobody is told.
std::atomic<Singletons::StepObserver> s_observer{nullptr};

// Each object is stored in its slot before the next is made, and a failed
// allocation leaves its slot empty without stopping start-up.
template <typename T>
void create(T*& slot, MemoryId::QAN_ALLOCATOR_IDS category, const char* name)
{
    // Relies on an allocation that gives null on failure, which the test below reports. The old
    // pointer is overwritten without being freed, so the slot has to be empty on entry.
    slot = new (category) T();
    if (!slot)
        QAN_LOG_ERROR("Singletons: out of memory creating %s", name);
}

// The slot comes in by reference so that the record itself loses the pointer, not a copy. Null is
// accepted, so a service whose creation failed or that was not registered needs no special step.
template <typename T>
void release(T*& slot)
{
    // The slot still holds the pointer while the destructor runs: code that looks the service up
    // at that point finds an object being destroyed, not null.
    deleteCategory(slot);
    // Marks the service as gone, so later null tests on the slot skip it and a second release does
    // nothing.
    slot = nullptr;
}

// Teardown of a slot whose class this build does not have: it cannot be
// deleted from here, so it is left as it is rather than freed wrongly.
template <typename T>
void keep(T*& slot, const char* name)
{
    // An empty slot passes silently; the warning means an object was stored there that this step
    // cannot free.
    if (slot)
        QAN_LOG_WARNING("Singletons: %s cannot be released by this build; its slot is left as it is", name);
}

// The main view is the display's own record (its view list owns it); a
// failed creation leaves the game without a main view but does not stop
// start-up.
void createMainView()
{
    // An existing main view is kept, so running this step again does not add a second one.
    if (View::m_mainView)
        return;
    View* main = View::createView("main", 1, 1);
    if (!main)
    {
        QAN_LOG_ERROR("Singletons: the main view could not be created");
        // Keeps the calls below off a null pointer; runSteps carries on with the next step.
        return;
    }
    // The camera is requested before the view takes on the main and current roles, so the view is
    // set up before it can be found through them.
    main->createCamera();
    main->setMainView();
    main->setCurrentView();
}

// Services with a shutdown of their own run it before they are freed.
template <typename T>
void destroyAndRelease(T*& slot)
{
    // destroy is a member call and needs an object, whereas release below also takes an empty
    // slot.
    if (slot)
        slot->destroy();
    release(slot);
}

// N is deduced from both arrays, so a table passed with flags of another length does not compile
// and announced[i] belongs to steps[i]. Steps run in table order on the calling thread and return
// no result, so a step that reports a failure does not hold back the ones after it.
template <u32 N>
void runSteps(const Step (&steps)[N], bool (&announced)[N], Singletons& record)
{
    for (u32 i = 0; i < N; ++i)
    {
        const Step& step = steps[i];
        // Loaded again for each step, so an observer set halfway hears of the steps still to come.
        // It is called before the step's work, so during a hang the last name reported is the step
        // in progress.
        if (Singletons::StepObserver observer = s_observer.load(std::memory_order_acquire))
            observer(step.name, step.available);
        // The flag outlives the call, so a second start or teardown stays quiet about the same
        // step.
        if (!step.available && !announced[i])
        {
            announced[i] = true;
            QAN_LOG_VERBOSE("Singletons: %s is not yet available", step.name);
        }
        // Not an else branch of the test above: QAN_KEEP steps are unavailable too, but must still
        // run to check their slot. QAN_MISSING is what leaves run null.
        if (step.run)
            step.run(record);
    }
}

// The cast quiets the unused-parameter warning for bodies that ignore the record, such as
// Scheduler::initSingleton(). A body may hold several statements, but the preprocessor splits
// macro arguments at commas outside parentheses, so commas must stay inside a call's brackets.
#define QAN_STEP(name, body) {name, [](Singletons& s) { (void)s; body; }, true}
#define QAN_MISSING(name) {name, nullptr, false}
// slot is a bare member name, used both for the access and as text: m_GUIAdapter gives
// s.m_GUIAdapter and the string "m_GUIAdapter" for the warning.
#define QAN_KEEP(name, slot) {name, [](Singletons& s) { keep(s.slot, #slot); }, false}

// EventManager has to stay ahead of SoundManager and UITextManager, whose steps pass its slot to
// registerEvents. The FileWatcher and CheatManager steps count as available but only clear their
// slots, so setCheatManager must be called after init for its pointer to last.
const Step s_initSteps[] = {
    QAN_STEP("Scheduler", Scheduler::initSingleton()),
    QAN_STEP("QAN_ThreadManager", create(s.m_ThreadManager, MemoryId::mId_Singleton, "QAN_ThreadManager")),
    QAN_STEP("IdServer", create(s.m_idServer, MemoryId::mId_Singleton, "IdServer")),
    QAN_STEP("EventManager", create(s.m_EventManager, MemoryId::mId_Singleton, "EventManager")),
    QAN_STEP("PhysWorld", create(s.m_PhysWorld, MemoryId::mId_Phys, "PhysWorld")),
    QAN_STEP("MainView", createMainView()),
    QAN_STEP("BaseObjectFactory", s.m_BaseObjectFactory = createBaseObjectFactory()),
    QAN_STEP("FileWatcher", s.m_FileWatcher = nullptr),
    QAN_STEP("XMLConfig", create(s.m_Config, MemoryId::mId_Singleton, "XMLConfig")),
    QAN_STEP("FileServer", create(s.m_FileServer, MemoryId::mId_Singleton, "FileServer")),
    QAN_STEP("DlcManager", create(s.m_DlcManager, MemoryId::mId_Singleton, "DlcManager")),
    QAN_STEP("AnimManager", create(s.m_AnimManager, MemoryId::mId_Singleton, "AnimManager")),
    QAN_MISSING("AuloInterface"),
    QAN_STEP("SoundManager", create(s.m_SoundManager, MemoryId::mId_Singleton, "SoundManager");
             if (s.m_SoundManager) s.m_SoundManager->registerEvents(s.m_EventManager)),
    QAN_STEP("WaypointsManager", create(s.m_WaypointsManager, MemoryId::mId_Singleton, "WaypointsManager")),
    QAN_STEP("RegionsManager", create(s.m_RegionsManager, MemoryId::mId_Singleton, "RegionsManager")),
    QAN_STEP("ActorsManager", create(s.m_ActorsManager, MemoryId::mId_Singleton, "ActorsManager")),
    QAN_STEP("TapeFileWatcher", create(s.m_TapeFileWatcher, MemoryId::mId_Singleton, "TapeFileWatcher")),
    QAN_STEP("TemplateDatabase", create(s.m_TemplateDatabase, MemoryId::mId_Singleton, "TemplateDatabase")),
    QAN_STEP("StimsManager", create(s.m_StimsManager, MemoryId::mId_Singleton, "StimsManager")),
    QAN_STEP("CheatManager", s.m_CheatManager = nullptr),
    QAN_STEP("BundleManager", create(s.m_BundleManager, MemoryId::mId_Singleton, "BundleManager")),
    QAN_STEP("UIMenuManager", create(s.m_UIMenuManager, MemoryId::mId_Singleton, "UIMenuManager")),
    QAN_STEP("UITextManager", create(s.m_UITextManager, MemoryId::mId_Singleton, "UITextManager");
             if (s.m_UITextManager) s.m_UITextManager->registerEvents(s.m_EventManager)),
    QAN_STEP("ContextIconsManager", create(s.m_ContextIconsManager, MemoryId::mId_Singleton, "ContextIconsManager")),
    QAN_STEP("WorldManager", create(s.m_WorldManager, MemoryId::mId_Singleton, "WorldManager")),
    QAN_STEP("RewardManager", create(s.m_RewardManager, MemoryId::mId_Singleton, "RewardManager")),
    QAN_STEP("OLM_PeltaInterface", create(s.m_OLM_PeltaInterface, MemoryId::mId_Singleton, "OLM_PeltaInterface")),
    QAN_STEP("AliasManager", create(s.m_AliasManager, MemoryId::mId_Singleton, "AliasManager")),
    QAN_STEP("UVAtlasManager", create(s.m_AtlasManager, MemoryId::mId_Singleton, "UVAtlasManager")),
    QAN_STEP("SceneConfigManager", create(s.m_SceneConfigManager, MemoryId::mId_Singleton, "SceneConfigManager")),
    QAN_STEP("LocalisationManager", create(s.m_LocalisationManager, MemoryId::mId_Singleton, "LocalisationManager")),
    QAN_STEP("ZInputManager", create(s.m_ZInputManager, MemoryId::mId_Singleton, "ZInputManager")),
};

// Every slot keeps its place in the order while its class is missing, so
// bringing a service in changes one line here.
const Step s_destroySteps[] = {
    QAN_STEP("WorldManager", release(s.m_WorldManager)),
    QAN_STEP("BaseObjectFactory", destroyBaseObjectFactory(s.m_BaseObjectFactory)),
    QAN_KEEP("GUIAdapter", m_GUIAdapter),
    QAN_KEEP("LOGAdapter", m_LOGAdapter),
    QAN_KEEP("UDPAdapter", m_UDPAdapter),
    QAN_KEEP("CodecImageAdapter", m_CodecImageAdapter),
    QAN_STEP("MetronomeManager", release(s.m_MetronomeManager)),
    QAN_KEEP("CheatManager", m_CheatManager),
    QAN_KEEP("GameInterface", m_GameInterface),
    QAN_KEEP("NetworkServices", m_NetworkServices),
    QAN_STEP("ActorsManager", release(s.m_ActorsManager)),
    QAN_STEP("TapeFileWatcher", release(s.m_TapeFileWatcher)),
    QAN_KEEP("RewardAdapter", m_RewardAdapter),
    QAN_STEP("RewardManager", release(s.m_RewardManager)),
    QAN_STEP("SoundManager", destroyAndRelease(s.m_SoundManager)),
    QAN_STEP("SoundAdapter", destroyAndRelease(s.m_SoundAdapter)),
    QAN_STEP("RegionsManager", release(s.m_RegionsManager)),
    QAN_STEP("WaypointsManager", release(s.m_WaypointsManager)),
    QAN_STEP("StimsManager", release(s.m_StimsManager)),
    QAN_STEP("AnimManager", release(s.m_AnimManager)),
    QAN_STEP("UIMenuManager", release(s.m_UIMenuManager)),
    QAN_STEP("UITextManager", release(s.m_UITextManager)),
    QAN_STEP("ContextIconsManager", release(s.m_ContextIconsManager)),
    QAN_STEP("PhysWorld", release(s.m_PhysWorld)),
    QAN_STEP("CameraControllerManager", CameraControllerManager::destroy()),
    QAN_STEP("EventManager", release(s.m_EventManager)),
    // The system adapter owns the input adapter and deletes it with itself.
    QAN_STEP("InputAdapter", s.m_InputAdapter = nullptr),
    QAN_STEP("FeedbackFXManager", release(s.m_FeedbackFXManager)),
    QAN_STEP("KinectAdapter", release(s.m_KinectAdapter)),
    QAN_STEP("VideoFeedAdapter", release(s.m_VideoFeedAdapter)),
    QAN_KEEP("GestureAdapter", m_GestureAdapter),
    QAN_STEP("UserGeneratedContentAdapter", release(s.m_UserGeneratedContentAdapter)),
    QAN_STEP("SmartGlassAdapter", release(s.m_SmartGlassAdapter)),
    QAN_STEP("Views", View::deleteAll()),
    QAN_STEP("Adapter_Savegame", release(s.m_Adapter_Savegame)),
    QAN_STEP("ParticleGeneratorPool", QAN_ParticleGenerator::freePool()),
    QAN_STEP("GFXAdapterResources", if (s.m_GFXAdapter) s.m_GFXAdapter->destroy()),
    QAN_STEP("ResourceManager", release(s.m_ResourceManager)),
    QAN_STEP("GFXAdapter", release(s.m_GFXAdapter)),
    QAN_STEP("AuloInterface", release(s.m_AuloInterface)),
    // The download-contents thread enumerates through the file manager: it
    // stops before that goes, the manager itself is released after it.
    QAN_STEP("DlcManagerStopThread", if (s.m_DlcManager) s.m_DlcManager->stopThread()),
    QAN_STEP("FileManager", release(s.m_FileManager)),
    QAN_STEP("DlcManager", release(s.m_DlcManager)),
    QAN_STEP("HTTPFileServiceProvider", release(s.m_httpFileServiceProvider)),
    QAN_STEP("TrackingAdapter", release(s.m_trackingAdapter)),
    QAN_STEP("UnlockAdapter", release(s.m_unlockAdapter)),
    QAN_KEEP("ProfanityAdapter", m_profanityAdapter),
    QAN_STEP("IdServer", release(s.m_idServer)),
    QAN_STEP("BundleManager", release(s.m_BundleManager)),
    QAN_STEP("InstallManager", release(s.m_InstallManager)),
    QAN_KEEP("SystemAdapter", m_SystemAdapter),
    QAN_STEP("OLM_PeltaInterface", release(s.m_OLM_PeltaInterface)),
    QAN_STEP("TRCManagerAdapter", release(s.m_TRCManagerAdapter)),
    QAN_STEP("QAN_ThreadManager", release(s.m_ThreadManager)),
    QAN_STEP("AliasManager", release(s.m_AliasManager)),
    QAN_STEP("UVAtlasManager", release(s.m_AtlasManager)),
    QAN_STEP("SceneConfigManager", release(s.m_SceneConfigManager)),
    QAN_STEP("LocalisationManager", release(s.m_LocalisationManager)),
    QAN_STEP("ZInputManager", release(s.m_ZInputManager)),
    QAN_STEP("TemplateDatabase", release(s.m_TemplateDatabase)),
    QAN_STEP("FileServer", release(s.m_FileServer)),
    QAN_STEP("XMLConfig", release(s.m_Config)),
    QAN_STEP("String8ThreadsData", String8::deleteThreadsData()),
};

// The power-off path only stops what would otherwise keep running and drops
// the online session record.
const Step s_fastDestroySteps[] = {
    QAN_MISSING("NetworkServicesShutdown"),
    QAN_STEP("SoundManagerFastDestroy", if (s.m_SoundManager) s.m_SoundManager->fastDestroy()),
    QAN_STEP("SoundAdapterFastDestroy", if (s.m_SoundAdapter) s.m_SoundAdapter->fastDestroy()),
    QAN_STEP("DlcManagerStopThread", if (s.m_DlcManager) s.m_DlcManager->stopThread()),
    QAN_STEP("OLM_PeltaInterface", release(s.m_OLM_PeltaInterface)),
};

#undef QAN_STEP
#undef QAN_MISSING
#undef QAN_KEEP

// Taken from the array itself, so adding a line to a table updates its count, its flags and its
// getters together. The power-off table, for example, has 5 entries, which gives 5 flags.
constexpr u32 InitStepCount = sizeof(s_initSteps) / sizeof(s_initSteps[0]);
constexpr u32 DestroyStepCount = sizeof(s_destroySteps) / sizeof(s_destroySteps[0]);
constexpr u32 FastDestroyStepCount = sizeof(s_fastDestroySteps) / sizeof(s_fastDestroySteps[0]);

// Each missing service is reported once per process, not once per start.
bool s_initAnnounced[InitStepCount] = {};
// Each table has flags of its own, so a service that is unavailable at both start-up and teardown
// is logged once for each.
bool s_destroyAnnounced[DestroyStepCount] = {};
bool s_fastDestroyAnnounced[FastDestroyStepCount] = {};

} // namespace

void Singletons::init() { s_instance.initInternal(); }

void Singletons::initInternal()
{
    // A repeated call must stop here, because create would overwrite filled slots and lose their
    // objects.
    if (m_bInit)
        return;
    // Set before the steps run, so an init call made from inside a step returns at once instead of
    // starting the table again. It also means that 1 does not prove every slot is filled: later
    // steps may be pending, or an allocation may have failed.
    m_bInit = 1;
    runSteps(s_initSteps, s_initAnnounced, *this);
}

void Singletons::destroy()
{
    // Also the exit taken after fastDestroy, which clears the same flag.
    if (!s_instance.m_bInit)
        return;
    // Cleared first, so a nested destroy or fastDestroy call does nothing and code running during
    // teardown already reads the engine as not initialised.
    s_instance.m_bInit = 0;
    // The order is not simply start-up reversed. WorldManager goes first, EventManager outlasts
    // the sound and text managers registered with it, and the GFX adapter drops its resources
    // before ResourceManager goes but is itself deleted after it. The String8 thread data goes
    // last, once the other steps are done.
    runSteps(s_destroySteps, s_destroyAnnounced, s_instance);
}

void Singletons::fastDestroy()
{
    // After an orderly destroy there is nothing left to stop.
    if (!s_instance.m_bInit)
        return;
    s_instance.m_bInit = 0;
    // Apart from the session record, the objects stay allocated and their slots stay filled, so
    // pointers held elsewhere to the other services remain valid while the process ends.
    runSteps(s_fastDestroySteps, s_fastDestroyAnnounced, s_instance);
}

void Singletons::setAppLoopFPS(f32 fps)
{
    // Written as a positive test so that NaN is refused along with zero and negative rates, since
    // a comparison with NaN is false. A refused call leaves both values below as they were.
    QAN_CHECK_RETURN_VOID(fps > 0.0f, "Singletons::setAppLoopFPS: refused loop rate %f", static_cast<f64>(fps));
    s_instance.m_loopFPS = fps;
    // Kept as the inverse of m_loopFPS, so the two must change together: 60 gives about 0.0167 s
    // and 30 about 0.0333 s. m_logicFPS and m_logicDT are not touched.
    s_instance.m_loopDT = 1.0f / fps;
}

// The release store pairs with the acquire load in runSteps, so whatever the caller prepared
// before this call is visible to the observer when it runs. Passing null turns reporting off.
void Singletons::setStepObserver(StepObserver observer) { s_observer.store(observer, std::memory_order_release); }

// Counts table entries, unavailable ones included, so it is not the number of services created.
u32 Singletons::getInitStepCount() { return InitStepCount; }
// The index is unsigned, so a negative argument turns into a large value and gives null like any
// other index past the end.
const char* Singletons::getInitStepName(u32 index) { return index < InitStepCount ? s_initSteps[index].name : nullptr; }
// False has two meanings, an unavailable step or an index out of range; compare with
// getInitStepCount to tell them apart.
bool Singletons::isInitStepAvailable(u32 index) { return index < InitStepCount && s_initSteps[index].available; }
u32 Singletons::getDestroyStepCount() { return DestroyStepCount; }
const char* Singletons::getDestroyStepName(u32 index)
{
    // The range test comes first, so the table is not read past its end; valid indices run from 0
    // to DestroyStepCount - 1.
    return index < DestroyStepCount ? s_destroySteps[index].name : nullptr;
}
bool Singletons::isDestroyStepAvailable(u32 index)
{
    // && stops at a failed range test, so the table is read for a valid index only. QAN_KEEP
    // entries give false here although they do run.
    return index < DestroyStepCount && s_destroySteps[index].available;
}

} // namespace QAN
