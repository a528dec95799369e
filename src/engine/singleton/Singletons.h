#pragma once

#include "core/Types.h"

namespace QAN
{

class ActorsManager;
class Adapter_Savegame;
class AliasManager;
class AnimManager;
class AuloInterface;
class BaseObjectFactory;
class BundleManager;
class CamAdapter;
class CheatManager;
class CodecImageAdapter;
class CommandHandler;
class ContextIconsManager;
class DlcManager;
class Editor;
class ErrorHandler;
class EventManager;
class FeedbackFXManager;
class FileManager;
class FileServer;
class FileWatcher;
class GameInterface;
class GestureAdapter;
class GFXAdapter;
class GUIAdapter;
class HTTPFileServiceProvider;
class IdServer;
class InputAdapter;
class InstallManager;
class KinectAdapter;
class LocalisationManager;
class LOGAdapter;
class MetronomeManager;
class MicAdapter;
class NetworkServices;
class OLM_PeltaInterface;
class PhysWorld;
class ProfanityAdapter;
class ProfilerManager;
class QAN_ThreadManager;
class RegionsManager;
class ResourceManager;
class RewardAdapter;
class RewardManager;
class SceneConfigManager;
class SmartGlassAdapter;
class SoundAdapter;
class SoundManager;
class SourceControlAdapter;
class StimsManager;
class SystemAdapter;
class TapeFileWatcher;
class TemplateDatabase;
class TrackingAdapter;
class TRCManagerAdapter;
class UDPAdapter;
class UIMenuManager;
class UITextManager;
class UnlockAdapter;
class UserGeneratedContentAdapter;
class UVAtlasManager;
class VideoFeedAdapter;
class WaypointsManager;
class WorldManager;
class XMLConfig;
class ZInputManager;

// The engine's service locator: one static record holding every adapter and
// manager, the configuration and the frame timing. It owns each object it
// points to from creation to teardown. Slots are written on the main thread
// during start-up and teardown only and read from every thread in between,
// so the record has no lock.
//
// Start-up and teardown run as fixed tables of steps. Services whose classes
// are not part of the engine yet have a named step that creates nothing (and
// says so once in the verbose log) and, at teardown, leaves a slot it cannot
// release alone with a warning instead of guessing at the object.
class Singletons
{
public:
    // Called before each step of init, destroy and fastDestroy, with the
    // step's name and whether it does real work in this build.
    using StepObserver = void (*)(const char* stepName, bool available);

    static Singletons* get() { return &s_instance; }

    // Creates the managers once (nothing while already initialised).
    static void init();
    // Orderly teardown; nothing unless initialised.
    static void destroy();
    // Power-off path: stops what must stop and frees almost nothing; nothing
    // unless initialised.
    static void fastDestroy();

    // Loop rate and its frame time. A rate that is not above 0 is refused
    // (it would make the frame time infinite or negative).
    static void setAppLoopFPS(f32 fps);

    static void setResourceManager(ResourceManager* manager) { s_instance.m_ResourceManager = manager; }
    static void setMetronomeManager(MetronomeManager* manager) { s_instance.m_MetronomeManager = manager; }
    static void setFeedbackFXManager(FeedbackFXManager* manager) { s_instance.m_FeedbackFXManager = manager; }
    static void setCheatManager(CheatManager* manager) { s_instance.m_CheatManager = manager; }

    static void setStepObserver(StepObserver observer);

    // Steps of start-up and of the orderly teardown, in their order.
    static u32 getInitStepCount();
    static const char* getInitStepName(u32 index);
    static bool isInitStepAvailable(u32 index);
    static u32 getDestroyStepCount();
    static const char* getDestroyStepName(u32 index);
    static bool isDestroyStepAvailable(u32 index);

    IdServer* m_idServer = nullptr;
    CodecImageAdapter* m_CodecImageAdapter = nullptr;
    GFXAdapter* m_GFXAdapter = nullptr;
    UDPAdapter* m_UDPAdapter = nullptr;
    LOGAdapter* m_LOGAdapter = nullptr;
    InputAdapter* m_InputAdapter = nullptr;
    GUIAdapter* m_GUIAdapter = nullptr;
    SystemAdapter* m_SystemAdapter = nullptr;
    SoundAdapter* m_SoundAdapter = nullptr;
    MicAdapter* m_MicAdapter = nullptr;
    CamAdapter* m_CamAdapter = nullptr;
    FileManager* m_FileManager = nullptr;
    DlcManager* m_DlcManager = nullptr;
    QAN_ThreadManager* m_ThreadManager = nullptr;
    Adapter_Savegame* m_Adapter_Savegame = nullptr;
    TRCManagerAdapter* m_TRCManagerAdapter = nullptr;
    RewardAdapter* m_RewardAdapter = nullptr;
    RewardManager* m_RewardManager = nullptr;
    KinectAdapter* m_KinectAdapter = nullptr;
    VideoFeedAdapter* m_VideoFeedAdapter = nullptr;
    GestureAdapter* m_GestureAdapter = nullptr;
    UserGeneratedContentAdapter* m_UserGeneratedContentAdapter = nullptr;
    OLM_PeltaInterface* m_OLM_PeltaInterface = nullptr;
    SmartGlassAdapter* m_SmartGlassAdapter = nullptr;
    ErrorHandler* m_ErrorHandler = nullptr;
    ResourceManager* m_ResourceManager = nullptr;
    FileWatcher* m_FileWatcher = nullptr;
    AnimManager* m_AnimManager = nullptr;
    SoundManager* m_SoundManager = nullptr;
    EventManager* m_EventManager = nullptr;
    PhysWorld* m_PhysWorld = nullptr;
    FileServer* m_FileServer = nullptr;
    Editor* m_Editor = nullptr;
    CommandHandler* m_commandHandler = nullptr;
    ProfilerManager* m_profilerManager = nullptr;
    XMLConfig* m_Config = nullptr;
    GameInterface* m_GameInterface = nullptr;
    ActorsManager* m_ActorsManager = nullptr;
    TapeFileWatcher* m_TapeFileWatcher = nullptr;
    TemplateDatabase* m_TemplateDatabase = nullptr;
    StimsManager* m_StimsManager = nullptr;
    WaypointsManager* m_WaypointsManager = nullptr;
    RegionsManager* m_RegionsManager = nullptr;
    CheatManager* m_CheatManager = nullptr;
    MetronomeManager* m_MetronomeManager = nullptr;
    AuloInterface* m_AuloInterface = nullptr;
    BaseObjectFactory* m_BaseObjectFactory = nullptr;
    FeedbackFXManager* m_FeedbackFXManager = nullptr;
    UIMenuManager* m_UIMenuManager = nullptr;
    UITextManager* m_UITextManager = nullptr;
    ContextIconsManager* m_ContextIconsManager = nullptr;
    BundleManager* m_BundleManager = nullptr;
    NetworkServices* m_NetworkServices = nullptr;
    WorldManager* m_WorldManager = nullptr;
    SourceControlAdapter* m_SourceControlAdapter = nullptr;
    AliasManager* m_AliasManager = nullptr;
    UVAtlasManager* m_AtlasManager = nullptr;
    SceneConfigManager* m_SceneConfigManager = nullptr;
    LocalisationManager* m_LocalisationManager = nullptr;
    ZInputManager* m_ZInputManager = nullptr;
    InstallManager* m_InstallManager = nullptr;
    HTTPFileServiceProvider* m_httpFileServiceProvider = nullptr;
    TrackingAdapter* m_trackingAdapter = nullptr;
    UnlockAdapter* m_unlockAdapter = nullptr;
    ProfanityAdapter* m_profanityAdapter = nullptr;

    // Seconds since start: the frame time is added once per frame.
    f32 m_elapsedTime = 0.0f;
    f32 m_loopFPS = 30.0f;
    f32 m_logicFPS = 60.0f;
    f32 m_loopDT = 1.0f / 30.0f;
    // This frame's time step.
    f32 m_logicDT = 1.0f / 60.0f;
    // 1 while the managers exist.
    s32 m_bInit = 0;
    // Incremented at the start of every frame.
    u32 m_currentFrame = 0;
    // The system adapter's clock (seconds) taken at the start of the frame.
    f64 m_currentTimeInFrame = 0.0;

private:
    Singletons() = default;

    void initInternal();

    static Singletons s_instance;
};

} // namespace QAN
