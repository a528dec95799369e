/*
 * Runs the game from start to end: init brings the services up in a set order, update repeats
 * runPass until an exit is asked for, and destroy takes things down, in full or by the short way
 * of prepareFastExit. A pass steps the clock, asks the system adapter whether the game may run,
 * then updates input, game and worlds, draws the views and lets the loaders synchronize. Services
 * live in the Singletons locator and many are optional, hence the null tests. During a fatal disc
 * error or a requested exit, display and present leave the screen alone.
 */
#include "appFramework/ApplicationFramework.h"

#include "QK/gameplay/GameModes/GameScreens/QK_StartMapPages.h"
#include "QK/gameplay/Managers/QK_DLCManager.h"
#include "QK/gameplay/Misc/QK_GameInterface.h"
#include "QK/gameplay/Managers/QK_TRCManagerAdapter.h"
#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "adapters/TRCAdapter_WII/TRCManagerAdapter_WII.h"
#include "appFramework/FrameworkServices.h"
#include "appFramework/StartMapTapeInputs.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/Log.h"
#include "core/archive/Versioning.h"
#include "core/common/CommandArgs.h"
#include "core/file/FileServer.h"
#include "core/file/Path.h"
#include "core/memory/Memory.h"
#include "core/memory/slotAllocatorManager.h"
#include "core/strings/String8.h"
#include "core/system/ThreadInfo.h"
#include "core/system/ThreadSettings.h"
#include "engine/file/HttpFile/HTTPFileServiceProvider.h"
#include "engine/AdaptersInterfaces/Adapter_Savegame.h"
#include "engine/AdaptersInterfaces/ProfanityAdapter.h"
#include "engine/AdaptersInterfaces/GestureAdapter.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/AdaptersInterfaces/KinectAdapter.h"
#include "engine/AdaptersInterfaces/MicAdapter.h"
#include "engine/AdaptersInterfaces/SmartGlassAdapter.h"
#include "engine/AdaptersInterfaces/SoundAdapter.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/AdaptersInterfaces/VexoAdapter.h"
#include "engine/AdaptersInterfaces/UserGeneratedContentAdapter.h"
#include "engine/AdaptersInterfaces/VideoFeedAdapter.h"
#include "engine/animation/AnimManager.h"
#include "engine/animation3D/Animation3DPlayer.h"
#include "engine/actors/components/Camera/CameraControllerManager.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/display/GFX_ZlistManager.h"
#include "engine/display/UVAtlasManager.h"
#include "engine/file/FileManager.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/display/particle/ParticuleGenerator.h"
#include "engine/resources/DlcManager.h"
#include "engine/resources/InstallManager.h"
#include "engine/TemplateManager/PrefetchTemplate.h"
#include "engine/display/Texture.h"
#include "engine/movegesture/MoveGestureResource.h"
#include "engine/video/VideoResource.h"
#include "engine/resources/PrefetchFactory.h"
#include "engine/resources/PreloadManager.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/resources/unCompressManager.h"
#include "engine/scene/AliasManager.h"
#include "engine/actors/Actor.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "gameplay/Components/UI/UIMenuScroll.h"
#include "engine/scene/BootLoader.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldLogicLoaderRequest.h"
#include "engine/scene/WorldManager.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/singleton/Singletons.h"
#include "engine/singleton/XMLConfig.h"
#include "engine/events/EngineEvents.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/sound/MetronomeManager.h"
#include "engine/sound/Sound.h"
#include "engine/sound/music/MusicPart.h"
#include "engine/sound/musictrack/MusicTrackResource.h"
#include "engine/sound/SoundManager.h"
#include "engine/actors/managers/ContextIconsManager.h"
#include "engine/actors/managers/FeedbackFXManager.h"
#include "gameplay/Components/Misc/FXControllerComponent.h"
#include "gameplay/Managers/GameMaterialManager.h"
#include "engine/actors/managers/UITextManager.h"
#include "engine/zinput/ZInputManager.h"
#include "gameplay/Managers/CheatManager.h"
#include "engine/actors/managers/UIMenuManager.h"
#include "gameplay/Components/UI/UIMenuBasic.h"
#include "gameplay/Managers/GameManager.h"
#include "initfactory/InitFactory.h"
#include "platform/digest/StateDigest.h"
#include "platform/os/os.h"
#include "platform/os/power.h"
#include "platform/os/work.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace QAN
{

namespace
{
// Dereferences the locator without a test, so it must exist when this is called.
Singletons& S()
{
    return *Singletons::get();
}

// Also needs the configuration record; init checks for it before readArgs comes here.
XMLConfig& config()
{
    return *S().m_Config;
}

// Option readers of the option table.
bool findText(const CommandArgs& options, const char* key, String8& value)
{
    return options.find(String8(key), value);
}

// Leaves value as it was and answers false when the key is missing, so a caller can keep a
// default. A text that is no number still counts as found and reads as 0, and digits are read up
// to the first other character: "12x" gives 12.
bool findU32(const CommandArgs& options, const char* key, u32& value)
{
    String8 text;
    if (!options.find(String8(key), text))
        return false;
    value = u32(std::strtoul(text.cStr(), nullptr, 10));
    return true;
}

// The signed reader, for options such as language where -1 has a meaning of its own.
bool findS32(const CommandArgs& options, const char* key, s32& value)
{
    String8 text;
    if (!options.find(String8(key), text))
        return false;
    value = s32(std::strtol(text.cStr(), nullptr, 10));
    return true;
}

bool findF32(const CommandArgs& options, const char* key, f32& value)
{
    String8 text;
    if (!options.find(String8(key), text))
        return false;
    value = std::strtof(text.cStr(), nullptr);
    return true;
}

bool isSet(const CommandArgs& options, const char* key)
{
    return options.isSet(String8(key));
}

bool prefetchNothingTrue(const Path&, PrefetchFactory::Params&)
{
    return true;
}

bool prefetchNothingFalse(const Path&, PrefetchFactory::Params&)
{
    return false;
}

// Answers 1 like a step that did its work; ToMapBootProcess keeps 0 for an index without a step.
int bootStepNothing(unsigned)
{
    return 1;
}


// The engine time of the run, one of the digest's streams.
void foldClockDigest(digest::Hasher& out, void*)
{
    // These three are set by runPass and update_startFrame, so two runs whose clocks drift apart
    // show it in this stream even when the rest of their state agrees.
    const Singletons& s = *Singletons::get();
    out.u32v(s.m_currentFrame);
    out.f64v(s.m_currentTimeInFrame);
    out.f32v(s.m_loopDT);
}
} // namespace

ApplicationFramework::ApplicationFramework()
{
    // Engine strings need the per-thread reserves, which are keyed by the
    // engine index: register the main thread as row 0 first.
    ThreadInfo::registerThreadEngineIndex(0);
    String8::createThreadsData();
}

// Neither destroy nor prepareFastExit touches the slot allocators; they go here, with the
// framework object itself.
ApplicationFramework::~ApplicationFramework()
{
    slotAllocatorManager::destroy();
}

// Both pointers are kept, not copied from, so the context has to live as long as steps are
// reported. A null observer turns the reports off.
void ApplicationFramework::setStepObserver(StepObserver observer, void* context)
{
    m_stepObserver = observer;
    m_stepContext = context;
}

// Called just before the work it names, so the last name an observer received tells where a run
// stopped or hung.
void ApplicationFramework::step(const char* name)
{
    if (m_stepObserver)
        m_stepObserver(name, m_stepContext);
}

// Switches between host time and a clock that moves by whole frames. With the fixed step on,
// runPass adds one frameTicks per pass and waits for the workers to settle, so the outcome does
// not hang on the speed of the host.
void ApplicationFramework::setFixedStep(bool on)
{
    m_fixedStep = on ? 1 : 0;
    if (!on)
        os::setClockMode(os::ClockMode_RealTime);
    // A pinned origin, not the host time start-up happened to take, so that
    // whatever reads the absolute time (seeds, dates, alarms) is the same in
    // every fixed-step run.
    else if (!os::startFixedStepAt(os::secondsToTicks(FIXED_STEP_ORIGIN_SECONDS)))
        QAN_LOG_WARNING("fixed-step clock: start-up took longer than %lld s; absolute times differ from other runs",
                        static_cast<long long>(FIXED_STEP_ORIGIN_SECONDS));
    // settleWorkers waits on this mechanism, so it is switched together with the clock.
    os::setWorkSettling(on);
}

// Zero turns the digest off. With 10, endFrameDigest prints a line at frames 10, 20, 30 and so on.
void ApplicationFramework::setDigestEvery(u32 frames)
{
    m_digestEvery = frames;
    digest::enable(frames != 0);
    if (frames != 0)
        digest::addStream("clock", &foldClockDigest, nullptr);
}

// The hook runs at the very end of a pass in which the game was updated; a held pass returns
// before reaching it.
void ApplicationFramework::setPassHook(PassHook hook, void* context)
{
    m_passHook = hook;
    m_passHookContext = context;
}

// The length of one frame in clock ticks, rounded to the nearest whole tick: at 60 frames a second
// it is TIMER_CLOCK / 60. A rate of zero or less counts as 60, which also avoids a division by
// zero.
s64 ApplicationFramework::frameTicks()
{
    const f32 fps = Singletons::get()->m_loopFPS;
    return os::Tick(std::llround(f64(os::TIMER_CLOCK) / f64(fps > 0.0f ? fps : 60.0f)));
}

// Waits until background work has come to rest, in fixed-step mode only, so that the same frame
// finds the same work finished in each run. A worker that stays busy past the limit costs the run
// its reproducibility but does not stop it: the error is logged and the pass goes on.
void ApplicationFramework::settleWorkers(const char* point)
{
    if (!m_fixedStep)
        return;
    step(point);
    std::string busy;
    if (!os::settleWork(os::secondsToTicks(SETTLE_LIMIT_SECONDS), &busy))
        QAN_LOG_ERROR("Fixed step: workers still busy after %u s at %s (%s); this run is no longer reproducible",
                      SETTLE_LIMIT_SECONDS, point, busy.c_str());
}

void ApplicationFramework::endFrameDigest()
{
    if (m_digestEvery == 0)
        return;
    // Closed on each frame while the digest is on, before the test for printing, so the frames
    // between two printed lines are closed as well.
    digest::endFrame();
    const Singletons& s = S();
    if (s.m_currentFrame % m_digestEvery != 0)
        return;
    const std::string line = digest::line(s.m_currentFrame);
    std::printf("%s time %.6f\n", line.c_str(), s.m_currentTimeInFrame);
    // Flushed at once so the line is out even if the run ends abruptly afterwards.
    std::fflush(stdout);
}

// An answer of false would make init stop right after readArgs, before the factory and the
// adapters are created.
bool ApplicationFramework::preInit(CommandArgs&)
{
    return true;
}

// ------------------------------------------------------------------ options

void ApplicationFramework::readArgs(CommandArgs& options)
{
    // An option that is not given leaves its field as the record had it, except remote and
    // hiddenatboot, which are written either way. The variable value keeps the last number read,
    // so each test on it has to be joined with the success of its own find.
    XMLConfig& c = config();
    u32 value = 0;
    s32 svalue = 0;
    String8 text;

    if (findU32(options, "no_warnings", value))
        c.m_noWarnings = s32(value);
    if (findU32(options, "no_soundfree", value) && value != 0)
        c.m_doFreesounds = 0;
    // Beyond skipping the normal game load, this makes loadStartMap ask the game manager for the
    // map instead of creating the world itself.
    if (findU32(options, "editor", value) && value == 1)
    {
        c.m_loadGame = 0;
        m_editorAsked = 1;
    }
    // The option is the reverse of the field: 1 turns the logos off and 0 turns them on, while any
    // other number leaves the setting alone.
    if (findU32(options, "nologos", value))
    {
        if (value == 1)
            c.m_enableBootLogos = 0;
        else if (value == 0)
            c.m_enableBootLogos = 1;
    }
    // Reversed as well: nosave 1 stores 0 and nosave 0 stores 1, while 5 keeps the old value. With
    // saving off, init and runPass leave the save adapter alone.
    if (findU32(options, "nosave", value))
        c.m_enableSave = value == 1 ? 0 : (value == 0 ? 1 : c.m_enableSave);
    // With messages off, initGraphicsAndTRC starts neither the adapter nor the power and reset
    // callbacks.
    if (findU32(options, "notrc", value))
        c.m_enableTRC = value == 1 ? 0 : (value == 0 ? 1 : c.m_enableTRC);
    if (findU32(options, "norewards", value) && value == 1)
        c.m_enableRewards = 0;
    if (findU32(options, "inputfocus", value))
        c.m_enableInputFocus = s32(value);
    if (findU32(options, "onlinemode", value) && value != 0)
    {
        c.m_onlineMode = s32(value);
        // An online run without a session name gets a fixed placeholder, so the field is never
        // left over from before.
        c.m_onlineSessionName = findText(options, "onlinesession", text) ? text : String8("UNSET_NAME");
        if (findU32(options, "onlinedebug", value))
            c.m_onlineDebug = value;
    }
    // Giving the option at all overrides useFastExit in updateSingle: 1 forces the short exit, and
    // any other number forces the full one.
    if (findU32(options, "fastexit", value))
        m_forceFastExit = value == 1 ? 1u : 0u;
    // The text "-1" stands for a mask with all 32 bits set; other texts are read as decimal
    // numbers.
    if (findText(options, "assert", text))
        c.m_assertFlag = text == String8("-1") ? 0xFFFFFFFFu : u32(std::strtoul(text.cStr(), nullptr, 10));
    // Just the presence of the option counts here, whatever its text.
    if (findText(options, "graphic", text))
        c.m_hasGraphicAdapter = 1;
    // The result of this find is not tested, so svalue is given a value first: a missing option
    // leaves -1 and changes nothing.
    svalue = -1;
    findS32(options, "lip", svalue);
    if (svalue > 0)
        c.m_lipEnable = 1;
    c.m_isRemoteMode = isSet(options, "remote") ? 1 : 0;
    if (isSet(options, "silent"))
        c.m_isSilent = 1;
    if (findText(options, "root", text))
    {
        // The root has to end in a separator, as file names are joined to it: "data" becomes
        // "data/", while a root already ending in a slash or backslash stays. The length is tested
        // first so that an empty text is not indexed at -1.
        const u32 length = text.getLen();
        if (length == 0 || (text.cStr()[length - 1] != '/' && text.cStr()[length - 1] != '\\'))
            text += "/";
        c.m_root = text;
    }
    if (findText(options, "map", text))
        c.m_mapName = text;
    if (findS32(options, "language", svalue))
        c.m_language = svalue;
    if (findS32(options, "reopenLastOpenedScene", svalue))
        c.m_reopenLastOpenedScene = svalue;
    if (findU32(options, "port", value))
        c.m_defaultPort = u16(value);
    if (isSet(options, "disableundo"))
        c.m_disableUndo = 1;
    if (isSet(options, "disableautofocus"))
        c.m_disableAutofocus = 1;
    if (isSet(options, "disablescheduler"))
        c.m_disableScheduler = 1;
    if (isSet(options, "disablestats"))
        c.m_disableStats = 1;
    if (findS32(options, "waitvbl", svalue))
        c.m_waitVBL = svalue != 0 ? 1 : 0;
    if (findText(options, "shadersFolder", text))
        c.m_shadersFolder = text;
    c.m_hiddenAtBoot = isSet(options, "hiddenatboot") ? 1 : 0;
    // No fps option leaves m_FPS alone, and a stored 0 makes init fall back on the refresh rate of
    // the monitor.
    f32 fps = 0.0f;
    if (findF32(options, "fps", fps))
        c.m_FPS = fps;
    if (isSet(options, "scheduleroff"))
        c.m_schedulerOff = 1;
    // Presence decides here too, so nosound given with 0 still turns the sound off.
    if (findText(options, "nosound", text))
        c.m_noSound = 1;
    if (findU32(options, "player_nodamage", value) && value != 0)
        c.m_playerNoDamage = 1;
}

// ------------------------------------------------------------------ start-up

String8 ApplicationFramework::getVersion()
{
    // Version 0 gives " - BETA" and 1234 gives " - CL 1234". The leading space lets callers append
    // it to a name, and 32 characters are enough for the longest 32-bit number.
    const u32 version = Versioning::getEngineVersion();
    if (version == 0)
        return String8(" - BETA");
    char text[32];
    std::snprintf(text, sizeof(text), " - CL %u", version);
    return String8(text);
}

// Creates the adapter object unless the locator already has one. Its init comes later, in
// initGraphicsAndTRC, once the screen is open.
void ApplicationFramework::initTRCModule()
{
    step("initTRCModule");
    if (!S().m_TRCManagerAdapter)
        S().m_TRCManagerAdapter = new (MemoryId::mId_Singleton) QK_TRCManagerAdapter();
}

void ApplicationFramework::initSystemAndGraphics(const String8&)
{
    if (InitFactory* factory = InitFactory::getInstance())
        factory->registerStartupModules(InitFactory::StartupPhase_SystemAndGraphics);
}

// The order matters: the factory and the adapter creators must be there before a phase can
// register modules through them. Then come the services, the message adapter, system and graphics,
// and the devices. Without a factory the phases are skipped, but the message adapter is still
// made.
void ApplicationFramework::initInternal(const String8& platformName, int)
{
    step("InitFactory::create");
    InitFactory::create();
    FrameworkServices::registerAdapterCreators();
    InitFactory* factory = InitFactory::getInstance();
    if (factory)
        factory->registerStartupModules(InitFactory::StartupPhase_Services);
    initTRCModule();
    step("initSystemAndGraphics");
    initSystemAndGraphics(platformName);
    if (factory)
        factory->registerStartupModules(InitFactory::StartupPhase_Devices);
}

void ApplicationFramework::initLanguage(s32 language)
{
    if (LocalisationManager* localisation = S().m_LocalisationManager)
        localisation->init(QAN_LANGUAGE(language), 1);
}

// Ties a file extension to what a prefetch does with such a file. Templates go through
// PrefetchAct; the other types get an empty callback, and the two groups differ just in the answer
// it returns. The full destroy clears the table again.
void ApplicationFramework::registerPrefetch()
{
    PrefetchFactory::registerCallback(String8("tpl"), &PrefetchAct);
    for (const char* extension : {"dep", "fcg", "mcg", "asc", "m3d", "s3d", "a3d"})
        PrefetchFactory::registerCallback(String8(extension), &prefetchNothingTrue);
    for (const char* extension : {"gmt", "isc", "tsc", "png", "tga", "skl", "anm", "pbk"})
        PrefetchFactory::registerCallback(String8(extension), &prefetchNothingFalse);
}

// Called near the end of init, when worlds, texts and context icons are already initialised.
void ApplicationFramework::postInit()
{
    if (TRCManagerAdapter* trc = S().m_TRCManagerAdapter)
        trc->onFirstTRCFrame();
    if (DlcManager* dlc = S().m_DlcManager)
        dlc->startEnumeration();
}

// Opens the graphics before starting the message adapter, because the disc-error screen can be
// painted from a thread as soon as that adapter runs. An answer of false, for a missing system
// adapter or graphics that would not open, ends start-up.
bool ApplicationFramework::initGraphicsAndTRC()
{
    Singletons& s = S();
    XMLConfig& c = config();
    SystemAdapter* system = s.m_SystemAdapter;
    if (!system)
    {
        QAN_LOG_ERROR("Start-up: no system adapter was created");
        return false;
    }
    step("SystemAdapter::initialize");
    system->initialize();
    step("SystemAdapter::openGraphics");
    if (!system->openGraphics(int(c.m_screenWidth), int(c.m_screenHeight), 16, 0, 0, c.m_fullScreen != 0,
                              c.m_showMouseCursor != 0, c.m_appTitle.cStr(), c.m_waitVBL != 0,
                              c.m_shadersFolder.cStr(), c.m_hiddenAtBoot == 0))
    {
        QAN_LOG_ERROR("Start-up: the graphics could not be opened");
        return false;
    }
    system->setSilentMode(c.m_isSilent != 0);
    // The two button callbacks are installed along with the adapter because they merely record an
    // exit, which its reset thread then carries out.
    if (s.m_TRCManagerAdapter && c.m_enableTRC)
    {
        step("TRCManagerAdapter::init");
        s.m_TRCManagerAdapter->init();
        os::setPowerCallback(&ApplicationFramework::PowerCallback);
        os::setResetCallback(&ApplicationFramework::ResetCallback);
    }
    return true;
}

// Start-up stops with false in three cases: no configuration record, a refusal by preInit, or
// graphics that cannot be opened. Nothing is rolled back here in those cases. Other missing
// services are skipped, so the steps must keep their order: options before adapters, graphics
// before messages, bundles and resource classes before the first map is loaded.
bool ApplicationFramework::init(const String8& platformName, const String8& commandLine, const Path&)
{
    step("Singletons::init");
    Singletons::init();
    Singletons& s = S();
    if (!s.m_Config)
    {
        QAN_LOG_ERROR("Start-up: the service locator has no configuration record");
        return false;
    }
    FrameworkServices::createEngineServices(s);
    XMLConfig& c = *s.m_Config;

    // The console reads no command line; the host passes its real one here.
    step("readArgs");
    CommandArgs options(String8("map"), commandLine); // parses the text itself
    readArgs(options);

    step("preInit");
    if (!preInit(options))
        return false;

    step("initInternal");
    initInternal(platformName, c.m_isRemoteMode);

    step("SoundAdapter::init");
    // Sound that fails to open does not stop start-up. The result is kept and handed to
    // SoundManager::init further down.
    m_soundAvailable = s.m_SoundAdapter && s.m_SoundAdapter->init(c.m_audioVideoCapture) ? 1 : 0;

    {
        // Built before initGraphicsAndTRC, which passes m_appTitle on to openGraphics. Without a
        // graphics adapter the render name is simply empty, and a title too long for the buffer is
        // cut.
        char title[256];
        const char* renderName = s.m_GFXAdapter ? s.m_GFXAdapter->getRenderName() : "";
        std::snprintf(title, sizeof(title), "Tessel Framework %s %s - port:%d", renderName, getVersion().cStr(), 1001);
        c.m_appTitle = String8(title);
    }

    step("setDataRoot");
    // A remote run sets a root only if it was given one, while a local run sets it even when it is
    // empty.
    if (!c.m_root.isEmpty())
        setDataRoot(c.m_root);
    if (c.m_isRemoteMode == 0)
        setDataRoot(c.m_root);

    step("initGraphicsAndTRC");
    if (!initGraphicsAndTRC())
        return false;

    step("mountBundles");
    if (FileManager* files = s.m_FileManager)
    {
        // The result flags are kept, not acted on: start-up goes on without a main bundle. destroy
        // takes the two bundles off in the reverse order.
        m_secureFatLoaded = files->loadSecureFat() ? 1 : 0;
        files->registerBundle(Path("patch"), FileManager::Volatile, FileManager::Patch, nullptr);
        m_mainBundleRegistered = files->registerBundle(Path("bundle"), FileManager::Volatile, FileManager::Normal, nullptr) ? 1 : 0;
    }

    step("ResourceManager");
    // The manager and the resource classes registered below must be there before the start map or
    // the boot steps ask for their first resource.
    if (!s.m_ResourceManager)
        Singletons::setResourceManager(new (MemoryId::mId_Resource) ResourceManager());
    MoveGestureResource::registerResourceClass();
    VideoResource::registerResourceClass();
    Sound::registerResourceClasses();
    Sound::setDoFreesounds(c.m_doFreesounds != 0);
    MusicPart::registerResourceClass();
    MusicTrackResource::registerResourceClass();
    Texture::registerResourceClass();
    AnimManager::registerResourceClasses();

    // No assert manager exists yet to take the mask; the record keeps it.
    if (c.m_lipEnable && s.m_TemplateDatabase)
        s.m_TemplateDatabase->enableModeLIP();

    step("MetronomeManager");
    if (!s.m_MetronomeManager)
        Singletons::setMetronomeManager(new (MemoryId::mId_Singleton) MetronomeManager(s.m_EventManager));

    step("InstallManager::initialise");
    if (s.m_InstallManager)
        s.m_InstallManager->initialise();

    if (c.m_isRemoteMode == 0)
        setDataRoot(c.m_root);

    // Binary mode turns the LIP mode on too, whether or not the lip option was given.
    if (s.m_FileServer && s.m_FileServer->isBinaryMode() && s.m_TemplateDatabase)
    {
        s.m_TemplateDatabase->enableModeBinary();
        s.m_TemplateDatabase->enableModeLIP();
    }

    step("PreloadManager::create");
    PreloadManager::create();

    step("startMap");
    // The map is looked up under its cooked name. If that file is missing, the name is cleared, so
    // loadStartMap later does nothing. m_loadGame is switched off only for a map that was found,
    // which means a mistyped name still boots the normal game.
    if (!c.m_mapName.isEmpty())
    {
        bool exists = false;
        if (s.m_FileServer && s.m_FileManager)
        {
            Path cooked = s.m_FileServer->getCookedName(s.m_FileServer->pathFromPlatformString8(c.m_mapName), 1);
            exists = s.m_FileManager->fileExists(cooked);
        }
        if (!exists)
        {
            QAN_LOG_ERROR("Start map '%s': no cooked file for it on the data root; starting without a map",
                          c.m_mapName.cStr());
            c.m_mapName = String8();
        }
        if (!c.m_mapName.isEmpty())
            c.m_loadGame = 0;
    }

    step("AliasManager::loadDefault");
    if (s.m_AliasManager)
        s.m_AliasManager->loadDefault();

    step("FeedbackFXManager");
    if (!s.m_FeedbackFXManager)
        Singletons::setFeedbackFXManager(new (MemoryId::mId_Singleton) FeedbackFXManager());

    if (s.m_FileServer)
        s.m_FileServer->setModeFinal(m_bModeFinal);

    step("initLanguage");
    // A stored -1 means that no language was chosen, and the localisation manager is then handed
    // the unknown value.
    initLanguage(c.m_language != -1 ? c.m_language : QAN_LANGUAGE_UNKNOWN);

    step("registerPrefetch");
    registerPrefetch();

    step("UVAtlasManager::loadDefault");
    if (s.m_AtlasManager)
        s.m_AtlasManager->loadDefault();

    step("initPlatformOptions");
    initPlatformOptions(options);

    // Index 0 is the row the constructor gave the main thread, so init has to run on that same
    // thread.
    ResourceManager::registerLocalThreadId(0);

    // These options were read before the adapters existed, so they can be applied only now.
    if (c.m_disableAutofocus && s.m_SystemAdapter)
        s.m_SystemAdapter->m_bAutoFocus = 0;
    if (c.m_disableStats && s.m_GFXAdapter)
        s.m_GFXAdapter->setDisplayDebugStats(false);

    step("GameInterface");
    if (!s.m_GameInterface)
        s.m_GameInterface = new (MemoryId::mId_Gameplay) QK_GameInterface();

    step("setAppLoopFPS");
    // The rate comes from the options first, then from the monitor, and is 60 without a graphics
    // adapter. frameTicks later derives the length of a fixed step from it.
    if (c.m_FPS != 0.0f)
        Singletons::setAppLoopFPS(c.m_FPS);
    else
        Singletons::setAppLoopFPS(s.m_GFXAdapter ? s.m_GFXAdapter->getMonitorRefreshRate() : 60.0f);

    applyAppTitle(c.m_appTitle);

    step("views");
    {
        // Without a graphics adapter the views get an empty area of 0 by 0. The main view alone is
        // also given a z-list here and made a listener for system events.
        const u32 width = s.m_GFXAdapter ? s.m_GFXAdapter->getWindowWidth() : 0;
        const u32 height = s.m_GFXAdapter ? s.m_GFXAdapter->getWindowHeight() : 0;
        for (View* view : View::m_views)
            view->setViewport(0, 0, width, height, 0.0f, 1.0f);
        if (View* main = View::m_mainView)
        {
            main->setViewport(0, 0, width, height, 0.0f, 1.0f);
            if (s.m_GFXAdapter)
                main->setZlistID(s.m_GFXAdapter->m_ZlistManager.createZListView());
            if (s.m_SystemAdapter)
                s.m_SystemAdapter->addEventsListener(main);
        }
    }

    if (s.m_KinectAdapter)
    {
        step("KinectAdapter::init");
        s.m_KinectAdapter->init();
    }

    step("GameInterface::init");
    s.m_GameInterface->init();

    step("BootLoader::init");
    // Hands over the function that performs the boot steps; runPass drives them by calling
    // BootLoader::update.
    BootLoader::init(&ApplicationFramework::ToMapBootProcess);

    step("WorldManager::init");
    if (s.m_WorldManager)
    {
        s.m_WorldManager->init();
        // The system-message boxes are menus spawned into a world of their own.
        if (UIMenuManager* menus = UIMenuManager::getptr(); menus && s.m_TRCManagerAdapter && c.m_enableTRC)
            menus->createUIWorld();
        loadStartMap();
    }
    QAN_ParticleGenerator::initPool();
    step("SoundManager::init");
    if (s.m_SoundManager)
        s.m_SoundManager->init(m_soundAvailable);

    // The sound is opened normally first and then taken down, the manager before the adapter it
    // plays through. The manager is started again with false, the value it also gets when no sound
    // device opened, so that game code still finds a manager to call.
    if (c.m_noSound && s.m_SoundManager)
    {
        step("noSound");
        s.m_SoundManager->destroy();
        if (s.m_SoundAdapter)
            s.m_SoundAdapter->destroy();
        s.m_SoundManager->init(false);
        s.m_SoundManager->setMasterVolumeDecibel(SoundManager::MIN_VOLUME_DB);
    }

    step("MicAdapter::init");
    if (s.m_MicAdapter)
        s.m_MicAdapter->init();

    step("FeedbackFXManager::init");
    if (s.m_FeedbackFXManager)
        s.m_FeedbackFXManager->init();
    CameraControllerManager::init(3);
    if (s.m_GFXAdapter)
        s.m_GFXAdapter->setDefaultClearColor(Color(1.0f, 0.0f, 0.0f, 0.0f));

    step("CheatManager::init");
    if (CheatManager* cheats = s.m_CheatManager)
    {
        // Registered as a listener so that cheats receive the events sent by
        // dispatchEventsToListeners at the end of a pass.
        if (InputAdapter* input = InputAdapter::getptr())
            input->addListener(cheats, 1);
        if (c.m_playerNoDamage)
            cheats->m_playerInvincible = 1;
        cheats->init(options);
    }

    // The game manager is told after the adapter's own init, so it can rely on a save system that
    // is already set up.
    if (s.m_Adapter_Savegame && c.m_enableSave)
    {
        step("Adapter_Savegame::init");
        s.m_Adapter_Savegame->init();
        s.m_Adapter_Savegame->m_saveCanBeDuplicated = 0;
        if (GameManager::s_instance)
            GameManager::s_instance->onSaveGameInit();
    }

    step("SystemAdapter::timerStart");
    if (s.m_SystemAdapter)
        s.m_SystemAdapter->timerStart();

    step("ResourceManager::launchAsyncLoad");
    // No null test is needed, as the manager was created above if it was missing.
    s.m_ResourceManager->launchAsyncLoad();

    step("UITextManager::init");
    if (s.m_UITextManager)
        s.m_UITextManager->init();
    if (s.m_ContextIconsManager)
        s.m_ContextIconsManager->init();
    if (s.m_ZInputManager)
        s.m_ZInputManager->init();
    VexoAdapter::create();

    step("postInit");
    postInit();
    initLate();

    step("Animation3DPlayer::edgeInit");
    Animation3DPlayer::edgeInit();

    step("unCompressManager::init");
    // The new object is not stored here: the getptr below is expected to find it, and destroy
    // deletes it through the same call.
    if (!unCompressManager::getptr())
        new (MemoryId::mId_Singleton) unCompressManager();
    if (unCompressManager* uncompress = unCompressManager::getptr())
        uncompress->init();

    step("optionalAdapters::init");
    if (s.m_SmartGlassAdapter)
        s.m_SmartGlassAdapter->init();
    if (s.m_VideoFeedAdapter)
        s.m_VideoFeedAdapter->init();
    if (s.m_GestureAdapter)
        s.m_GestureAdapter->init();
    if (s.m_UserGeneratedContentAdapter)
        s.m_UserGeneratedContentAdapter->init();
    return true;
}

// ------------------------------------------------------------------ loop

void ApplicationFramework::update()
{
    updateSingle();
}

// Runs at least one pass before asking whether to leave. When a pass was held, the loop still
// serves the network and animation steps and then sleeps, so that it does not spin at full speed
// while the game waits.
void ApplicationFramework::updateSingle()
{
    for (;;)
    {
        const bool allowed = runPass();
        step("isLoopExitRequested");
        if (isLoopExitRequested())
            break;
        if (!allowed)
        {
            ++m_blockedPasses;
            update_network();
            step("AnimManager::synchronize");
            if (AnimManager* anim = S().m_AnimManager)
                anim->synchronize();
            step("sleep");
            sleep(BLOCKED_SLEEP_MS);
        }
    }
    // Decided once, after the loop, because destroy reads it to choose between the full and the
    // short way out. A fastexit option wins over what useFastExit answers.
    m_bFastExit = m_forceFastExit != FAST_EXIT_NOT_FORCED ? int(m_forceFastExit) : (useFastExit() ? 1 : 0);
}

// The power press waits for a write to internal memory, and the save only
// moves on in game frames: pressed while a save is written, the run would
// wait for it forever. So a save under way when the budget ends runs its
// frames to the end first (a bounded number), then the button is pressed.
bool ApplicationFramework::finishingSaveAfterBudget()
{
    const Adapter_Savegame* save = S().m_Adapter_Savegame;
    // After the button has been pressed no more frames are granted, even if a save is still marked
    // as running.
    if (m_budgetPressed || !save || !save->m_isSaving)
        return false;
    if (m_framesPastBudget == 0)
        QAN_LOG_INFO("Frame budget reached while a save is written: finishing it first");
    // The counter starts at 0 and goes up with each granted pass, so at most
    // SAVE_FRAMES_PAST_BUDGET extra passes run. The next call answers false, and runPass presses
    // the button.
    if (m_framesPastBudget >= SAVE_FRAMES_PAST_BUDGET)
    {
        QAN_LOG_ERROR("The save still runs %u frames after the frame budget: leaving without it",
                      SAVE_FRAMES_PAST_BUDGET);
        return false;
    }
    ++m_framesPastBudget;
    return true;
}

// Runs one turn of the loop and answers whether the game itself was updated; false sends
// updateSingle to its sleep. A pass held by the system adapter has still stepped the boot steps,
// the thread checks and the system update, and applied a posted pause. A pass stopped by the frame
// budget does none of that.
bool ApplicationFramework::runPass()
{
    Singletons& s = S();
    // A budget of 0 means no limit. With 100, passes go on until m_currentFrame has reached 100,
    // and after that only to finish a save.
    if (m_frameBudget != 0 && s.m_currentFrame >= m_frameBudget && !finishingSaveAfterBudget())
    {
        // The button is pressed once; later passes just answer false while the exit takes its
        // course.
        if (!m_budgetPressed)
        {
            m_budgetPressed = 1;
            step("pressPowerButton");
            os::pressPowerButton();
        }
        return false;
    }
    if (m_fixedStep)
    {
        // While the system's own screen holds the game (a disc error), its
        // frames step the clock: a held pass stepping it too would make
        // console time run at a rate that depends on the host.
        const TRCManagerAdapter* trc = s.m_TRCManagerAdapter;
        if (!(trc && trc->isAFatalErrorRunning()))
        {
            step("advanceClock");
            os::advanceClock(frameTicks());
        }
        // One of two fixed points where workers are waited for; the other comes before
        // ResourceManager::synchronize.
        settleWorkers("settleWorkers(start)");
    }
    step("BootLoader::update");
    BootLoader::update();
    step("CheckActiveThreads");
    if (s.m_ThreadManager)
        s.m_ThreadManager->CheckActiveThreads();

    SystemAdapter* system = s.m_SystemAdapter;
    step("SystemAdapter::update");
    if (system)
        system->update(0);
    // A pause posted by the disc-error thread is applied here, also while
    // the game's own update is held.
    step("applyPostedGamePause");
    if (s.m_TRCManagerAdapter)
        s.m_TRCManagerAdapter->applyPostedGamePause();
    step("gameUpdateAllowed");
    // Without a system adapter nothing can hold the game, so it counts as allowed.
    const bool allowed = system ? system->gameUpdateAllowed() : true;
    if (!allowed)
        return false;

    CheatManager* cheats = s.m_CheatManager;
    step("frameTime");
    f32 dt = system ? f32(system->getElapsedTime()) : 0.0f;
    if (InputAdapter* input = InputAdapter::getptr())
        input->update(dt);
    // The true step is stored before the cheats change dt. With an elapsed time of 0.016 and a
    // time multiplier of 2, the game gets 0.032 while m_loopDT stays 0.016; a cheat pause makes dt
    // 0. The metronome and the resource manager work from the true step.
    s.m_loopDT = dt;
    s.m_elapsedTime += dt;
    if (cheats)
    {
        if (cheats->getPause())
            dt = 0.0f;
        dt *= cheats->getTimeStepMult();
    }
    const f32 rawDt = s.m_loopDT;

    step("SoundManager::staticUpdate");
    SoundManager::staticUpdate(dt);

    step("GameManager::update");
    // The game manager stands still while the splash screen is up, though the rest of the pass
    // goes on.
    if (GameManager::s_instance && !(system && system->isInSplashScreen()))
        GameManager::s_instance->update(dt);

    step("ZInputManager::update");
    if (s.m_ZInputManager)
        s.m_ZInputManager->update(s.m_currentFrame);
    step("InstallManager::update");
    if (s.m_InstallManager)
        s.m_InstallManager->update();
    step("QK_DLCManager::update");
    if (QK_DLCManager* dlc = QK_DLCManager::getptr())
        dlc->update();

    // The frame number goes up in here, in the middle of the pass. What ran above still saw the
    // number of the last frame; the worlds, the drawing and the digest see the new one.
    update_startFrame();
    update_network();

    step("optionalAdapters::update");
    if (s.m_KinectAdapter)
        s.m_KinectAdapter->update(true);
    if (s.m_VideoFeedAdapter)
        s.m_VideoFeedAdapter->update();
    if (s.m_SmartGlassAdapter)
        s.m_SmartGlassAdapter->update();
    if (s.m_UserGeneratedContentAdapter)
        s.m_UserGeneratedContentAdapter->update();
    if (s.m_profanityAdapter)
        s.m_profanityAdapter->update();

    update_gameUpdate(dt, dt);

    step("updatePlatform");
    updatePlatform(dt);

    // Takes the true step, so the time multiplier of the cheats does not speed up or slow down the
    // beat.
    update_Metronome(rawDt);

    // Must come after update_Metronome, which still reads the pause step that is cleared here.
    if (cheats)
        cheats->resetPauseStep();

    step("AnimManager::synchronize");
    if (s.m_AnimManager)
        s.m_AnimManager->synchronize();

    step("display");
    // display and present both change the current view, so the one set before them is put back.
    View* remembered = View::m_currentView;
    display(dt);
    step("present");
    present();
    setCurrentView(remembered);

    step("WorldManager::endFrame");
    if (s.m_WorldManager)
        s.m_WorldManager->endFrame();
    // Resources are synchronized only after the workers have settled, so in fixed-step mode a load
    // completes on the same frame in each run.
    settleWorkers("settleWorkers(synchronize)");
    step("ResourceManager::synchronize");
    if (s.m_ResourceManager)
        s.m_ResourceManager->synchronize(s.m_loopDT);
    step("TemplateDatabase::cleanUnusedTemplates");
    if (s.m_TemplateDatabase)
        s.m_TemplateDatabase->cleanUnusedTemplates(false);

    step("TRCManagerAdapter::update");
    if (s.m_Config->m_enableTRC && s.m_TRCManagerAdapter)
        s.m_TRCManagerAdapter->update(dt);

    step("VexoAdapter::update");
    if (VexoAdapter* video = VexoAdapter::getptr())
        video->update(dt);

    step("Adapter_Savegame::update");
    if (s.m_Config->m_enableSave && s.m_Adapter_Savegame)
        s.m_Adapter_Savegame->update();

    step("GFXAdapter::endOfLoop");
    if (s.m_GFXAdapter)
        s.m_GFXAdapter->endOfLoop();

    step("dispatchEventsToListeners");
    if (InputAdapter* input = InputAdapter::getptr())
        input->dispatchEventsToListeners();
    // Taken after the updates above so that the digest describes the finished frame. The pass hook
    // follows and can rely on that.
    endFrameDigest();
    if (m_passHook)
        m_passHook(s.m_currentFrame, m_passHookContext);
    return true;
}

// Does nothing without a map name, which init clears for a map that has no cooked file. Otherwise
// the world is created here and loads over later frames; activateStartMap picks it up when it is
// ready.
void ApplicationFramework::loadStartMap()
{
    Singletons& s = S();
    XMLConfig& c = *s.m_Config;
    if (c.m_mapName.isEmpty() || !s.m_WorldManager)
        return;
    LoadWorldInfo info;
    info.m_mapPath = s.m_FileServer ? s.m_FileServer->pathFromPlatformString8(c.m_mapName) : Path(c.m_mapName.cStr());
    // The editor plays the map it is asked for through the game manager's
    // load requests, in a world of its own.
    if (m_editorAsked && GameManager::s_instance)
    {
        GameManager::s_instance->loadMap(info.m_mapPath);
        QAN_LOG_INFO("Start map '%s': requested of the editor", info.m_mapPath.toString8().cStr());
        return;
    }
    World* world = s.m_WorldManager->createAndLoadWorld(info);
    // A reference value is kept instead of a pointer, so a world deleted while it loads is noticed
    // when the reference is looked up.
    m_startWorld = world ? world->getRef().getValue() : 0;
    // Known as a menu world before its menus finish loading and register.
    if (m_startMapAsMenu && world && GameManager::s_instance)
    {
        GameManager::s_instance->addMenuWorld(world);
        m_startMenuWorld = m_startWorld;
    }
    QAN_LOG_INFO("Start map '%s': loading", info.m_mapPath.toString8().cStr());
}

// Polled after each world update. It waits until the world manager lists the start world, then
// does its work a single time: activates the world, fills the lists, attaches the page handler and
// starts the tape.
void ApplicationFramework::activateStartMap()
{
    if (!m_startWorld)
        return;
    WorldManager* worlds = S().m_WorldManager;
    BaseObject* object = ObjectRef(m_startWorld).getObject();
    // The world is gone, or the reference leads to something else: the wait is given up for good.
    if (!object || !object->IsClassCRC(World::GetClassCRCStatic()))
    {
        m_startWorld = 0;
        return;
    }
    World* world = static_cast<World*>(object);
    // Still loading. m_startWorld is kept, so the next update asks again.
    if (!worlds->isWorldListed(world))
        return;
    // Cleared before the work below, which is what makes it run once.
    m_startWorld = 0;
    world->setActive(1);
    u32 objects = 0;
    for (u32 i = 0; i < world->getSceneCount(); ++i)
        objects += world->getSceneAt(i)->m_PickableList.size();
    // A map that failed to load is activated all the same, but its lists are not filled and
    // m_startMapActive stays 0, which holds back the music input.
    if (world->m_loadFailed)
        QAN_LOG_ERROR("Start map '%s': could not be read; its world is empty", world->getPath().toString8().cStr());
    else
        QAN_LOG_INFO("Start map '%s': loaded, %u scenes, %u objects", world->getPath().toString8().cStr(),
                     world->getSceneCount(), objects);
    if (!m_startMapList.isEmpty() && !world->m_loadFailed)
        fillStartMapLists(*world);
    if (!m_startMapPages)
        m_startMapPages = new (MemoryId::mId_Gameplay) QK_StartMapPages();
    // An answer of 0 means the handler found no use in this world. It is deleted and the pointer
    // cleared, so update_gameUpdate skips it.
    if (m_startMapPages->attach(world) == 0)
    {
        deleteCategory(m_startMapPages);
        m_startMapPages = nullptr;
    }
    // Only marks the world; playStartMapFeedback waits for the wanted frame.
    if (!m_startMapFeedbackAction.isEmpty())
        m_startMapFeedbackWorld = world->getRef().getValue();
    m_startMapActive = !world->m_loadFailed;
    if (m_startMapTape.isEmpty())
        return;
    // Outlives every tape player that may still call it.
    static StartMapTapeInputs s_tapeInputs;
    u32 playing = 0;
    // Each actor with a tape case is asked for the tape, but just those that start it get the
    // observer and are counted.
    for (u32 i = 0; i < world->getSceneCount(); ++i)
        for (Pickable* pickable : world->getSceneAt(i)->m_PickableList)
            if (Actor* actor = DynamicCast<Actor>(pickable))
                if (TapeCase_Component* tapes = actor->GetComponent<TapeCase_Component>())
                    if (tapes->play(m_startMapTape))
                    {
                        tapes->registerObserver(&s_tapeInputs);
                        ++playing;
                    }
    QAN_LOG_INFO("Start map '%s': tape %s playing on %u actors", world->getPath().toString8().cStr(),
                 m_startMapTape.cStr(), playing);
}

// Answers the menus of a start map loaded as a menu world, where names alone tie items to menus:
// an item "open_options" opens the menu "options". The menus that items can open are first closed
// a single time. After that each update handles one choice or one step back in the top menu.
void ApplicationFramework::updateStartMapMenus()
{
    UIMenuManager* menus = UIMenuManager::getptr();
    if (!m_startMenuWorld || !menus)
        return;
    BaseObject* startWorld = ObjectRef(m_startMenuWorld).getObject();
    if (!m_startMenusClosed && startWorld && static_cast<World*>(startWorld)->isActive())
    {
        // The menus an item opens start closed, as a menu screen keeps them:
        // closed once they are active (activation shows a root menu).
        World* world = static_cast<World*>(startWorld);
        vector<UIMenu*> targets;
        // Stays true only if each "open_" item has a menu and that menu's actor is active.
        // Otherwise nothing is closed and the next update gathers the targets afresh. A world
        // without such items is ready at once.
        bool ready = true;
        for (u32 i = 0; i < world->getSceneCount(); ++i)
            for (Pickable* pickable : world->getSceneAt(i)->m_PickableList)
                if (const char* name = pickable->getUserFriendly().cStr(); std::strncmp(name, "open_", 5) == 0)
                {
                    UIMenu* target = menus->getUIMenu(StringID(name + 5));
                    ready = ready && target && target->GetActor()->isActive();
                    targets.push_back(target);
                }
        if (ready)
        {
            m_startMenusClosed = true;
            for (UIMenu* target : targets)
                menus->hideUIMenu(target);
        }
    }
    UIMenuBasic* top = DynamicCast<UIMenuBasic>(menus->getTopUIMenu());
    // Menus of other worlds, such as the system-message boxes, are left to their own handling.
    if (!top || top->getWorld() != startWorld)
        return;
    const char* name = top->GetActor()->getUserFriendly().cStr();
    if (const UIItem* validated = top->getValidateItem())
    {
        const char* itemName = validated->GetActor()->getUserFriendly().cStr();
        const bool opens = std::strncmp(itemName, "open_", 5) == 0;
        UIMenu* opened = opens ? menus->getUIMenu(StringID(itemName + 5)) : nullptr;
        // Reset right away so that one press is answered once and not again in the next update.
        top->resetValidateState();
        if (opened && opened != top)
        {
            menus->showUIMenu(opened);
            QAN_LOG_INFO("menu '%s' opens '%s'", name, opened->GetActor()->getUserFriendly().cStr());
        }
        else if (top->getAbsoluteDepth() >= UIMenuManager::s_popupDepth)
        {
            // An item that opens nothing closes its menu only at popup depth; an ordinary menu
            // stays open.
            menus->hideUIMenu(top);
            QAN_LOG_INFO("menu '%s' answered '%s'", name, validated->GetActor()->getUserFriendly().cStr());
        }
        return;
    }
    // Reached only when no item was validated, so a choice wins over going back in the same
    // update.
    if (top->getBackItem())
    {
        top->resetValidateState();
        menus->hideUIMenu(top);
        QAN_LOG_INFO("menu '%s' closed by back", name);
    }
}

// Cuts m_startMapList at semicolons and gives the same entries to each scrolling list in the
// world. "A;B;;C" gives A, B and C, since empty pieces are dropped.
void ApplicationFramework::fillStartMapLists(World& world)
{
    vector<String8> texts;
    const char* text = m_startMapList.cStr();
    for (const char* end = text;; ++end)
    {
        // The final zero counts as a separator too, so the last piece needs no semicolon after it.
        if (*end != ';' && *end != 0)
            continue;
        if (end > text)
            texts.push_back(String8(text, u32(end - text)));
        if (*end == 0)
            break;
        text = end + 1;
    }
    // Gathered first: every entry made joins the scene's lists.
    vector<UIMenuScroll*> lists;
    for (u32 i = 0; i < world.getSceneCount(); ++i)
        for (Pickable* pickable : world.getSceneAt(i)->m_PickableList)
            if (Actor* actor = DynamicCast<Actor>(pickable))
                if (UIMenuScroll* list = actor->GetComponent<UIMenuScroll>())
                    lists.push_back(list);
    for (UIMenuScroll* list : lists)
    {
        // The new entries replace those the map came with.
        list->clearItems();
        for (const String8& entryText : texts)
            if (UIComponent* entry = list->addItem(0, 0))
                entry->setText(entryText);
        // The first entry is the current choice; it lights up only with its
        // list, as a dropdown's choice does.
        if (UIItem* first = list->m_currentItems.empty() ? nullptr : DynamicCast<UIItem>(list->m_currentItems[0]))
        {
            list->select(first);
            if (!list->hasUIState(UI_STATE_IsSelected))
                first->onSelected(0);
        }
        QAN_LOG_INFO("Start map '%s': list '%s' given %u entries", world.getPath().toString8().cStr(),
                     list->GetActor()->getUserFriendly().cStr(), list->m_currentItems.size());
    }
}

// Sends the chosen music input once. The frame test accepts later frames as well, because the map
// may become active only after the frame that was asked for.
void ApplicationFramework::sendStartMapMusicInput()
{
    Singletons& s = S();
    if (!m_startMapActive || m_startMapMusicInput.isEmpty() || s.m_currentFrame < m_startMapMusicInputFrame ||
        !s.m_EventManager)
        return;
    EventSetUintInput input;
    input.m_inputName = StringID(m_startMapMusicInput);
    input.m_inputValue = m_startMapMusicInputValue;
    s.m_EventManager->broadcastEvent(&input);
    QAN_LOG_INFO("Start map: music input %s set to %u at frame %u", m_startMapMusicInput.cStr(),
                 m_startMapMusicInputValue, u32(s.m_currentFrame));
    // The empty name is the mark that the input was sent; without this it would go out on each
    // later frame.
    m_startMapMusicInput.clear();
}

// Plays one feedback action on each actor of the start world that has an FX controller, once the
// wanted frame is reached, and logs what came of it.
void ApplicationFramework::playStartMapFeedback()
{
    Singletons& s = S();
    if (!m_startMapFeedbackWorld || s.m_currentFrame < m_startMapFeedbackFrame || !s.m_TemplateDatabase)
        return;
    BaseObject* object = ObjectRef(m_startMapFeedbackWorld).getObject();
    // Cleared before the checks, so a missing world or material is not tried again each frame.
    m_startMapFeedbackWorld = 0;
    if (!object || !object->IsClassCRC(World::GetClassCRCStatic()))
        return;
    World* world = static_cast<World*>(object);
    const Path materialPath(m_startMapFeedbackMaterial);
    // The file is looked for first, so a wrong path ends in the log message below instead of a
    // request for a template that is not there.
    const GameMaterial_Template* material =
            TemplateDatabase::hasTemplateFile(materialPath)
                    ? s.m_TemplateDatabase->requestTemplate<GameMaterial_Template>(materialPath)
                    : nullptr;
    if (!material)
    {
        QAN_LOG_ERROR("Start map feedback: no game material '%s'", m_startMapFeedbackMaterial.cStr());
        return;
    }
    // Notes that the template was requested, so that destroy releases it.
    m_startMapFeedbackHeld = 1;
    const StringID action(m_startMapFeedbackAction.cStr());
    u32 actors = 0;
    u32 sounds = 0;
    u32 effects = 0;
    for (u32 i = 0; i < world->getSceneCount(); ++i)
        for (Pickable* pickable : world->getSceneAt(i)->m_PickableList)
            if (Actor* actor = DynamicCast<Actor>(pickable))
                if (FXControllerComponent* fx = actor->GetComponent<FXControllerComponent>())
                {
                    // The component counts from its own start, so the difference is what this call
                    // added: 3 before and 5 after means 2 sounds.
                    const u32 soundsBefore = fx->m_feedbackSoundsStarted;
                    const u32 effectsBefore = fx->m_feedbackParticlesStarted;
                    if (fx->playMaterialFX(action, StringID(), material) != FXControllerComponent::INVALID_HANDLE)
                        ++actors;
                    sounds += fx->m_feedbackSoundsStarted - soundsBefore;
                    effects += fx->m_feedbackParticlesStarted - effectsBefore;
                }
    QAN_LOG_INFO("Start map '%s': feedback %s on %s at frame %u: %u actors, %u sounds, %u particle effects",
                 world->getPath().toString8().cStr(), m_startMapFeedbackAction.cStr(), m_startMapFeedbackMaterial.cStr(),
                 u32(s.m_currentFrame), actors, sounds, effects);
}

// Opens a new frame. The time is read once here, so whoever uses m_currentTimeInFrame sees one
// value throughout the frame. The world update gets the new number before startFrame runs.
void ApplicationFramework::update_startFrame()
{
    Singletons& s = S();
    step("update_startFrame");
    ThreadSettings::threadStartFrame();
    s.m_currentTimeInFrame = s.m_SystemAdapter ? s.m_SystemAdapter->getTime() : os::ticksToSeconds(os::getTime());
    ++s.m_currentFrame;
    if (s.m_WorldManager)
    {
        s.m_WorldManager->getWorldUpdate().setFrameClock(s.m_currentFrame, s.m_logicDT);
        s.m_WorldManager->startFrame();
    }
}

void ApplicationFramework::update_network()
{
    // The console holds no network services in the locator.
    step("update_network");
}

// Steps the game around the world update: icons, cheats and the game's own preparation before it,
// and the game's reaction and its views after it.
void ApplicationFramework::update_gameUpdate(f32 dt, f32)
{
    Singletons& s = S();
    step("ContextIconsManager::update");
    if (s.m_ContextIconsManager)
        s.m_ContextIconsManager->update();
    step("CheatManager::update");
    if (s.m_CheatManager)
        s.m_CheatManager->update(dt);
    if (s.m_GameInterface)
        s.m_GameInterface->preWorldUpdate(dt);
    step("WorldManager::update");
    if (s.m_WorldManager)
    {
        s.m_WorldManager->update(dt);
        // Runs right after the world update and ahead of the other start map helpers, so a map
        // that has just been listed gets its pages and menus handled in the same frame.
        activateStartMap();
        if (m_startMapPages)
            m_startMapPages->update();
        updateStartMapMenus();
        playStartMapFeedback();
        sendStartMapMusicInput();
    }
    step("GameInterface::postWorldUpdate");
    if (s.m_GameInterface)
    {
        s.m_GameInterface->postWorldUpdate(dt);
        s.m_GameInterface->updateViewsBehavior(dt);
    }
}

// Moves the beat along, unless the cheats hold the game. For a single step a paused metronome is
// resumed, moved by one dt and paused again, so it advances by exactly that step and is left as it
// was found.
void ApplicationFramework::update_Metronome(f32 dt)
{
    Singletons& s = S();
    MetronomeManager* metronome = s.m_MetronomeManager;
    CheatManager* cheats = s.m_CheatManager;
    if (!metronome || (cheats && cheats->getPause()))
        return;
    step("MetronomeManager::update");
    if (cheats && cheats->m_pauseStep)
    {
        const bool paused = metronome->isPaused(METRONOME_TYPE_DEFAULT);
        if (paused)
            metronome->resume(METRONOME_TYPE_DEFAULT);
        metronome->update(dt, METRONOME_TYPE_DEFAULT);
        if (paused)
            metronome->pause(METRONOME_TYPE_DEFAULT);
        return;
    }
    metronome->update(dt, METRONOME_TYPE_DEFAULT);
}

// ------------------------------------------------------------------ display

void ApplicationFramework::display(f32)
{
    Singletons& s = S();
    TRCManagerAdapter* trc = s.m_TRCManagerAdapter;
    // The screen belongs to the disc-error message or to the exit in these cases, and drawing from
    // here would paint over it.
    if (trc && (trc->isAFatalErrorRunning() || trc->isExitRequested()))
        return;
    GFXAdapter* gfx = s.m_GFXAdapter;
    if (gfx)
    {
        gfx->setFrameInfo(s.m_currentFrame, s.m_logicDT);
        gfx->getFogManager().startFrame();
        gfx->beginDisplay();
    }
    if (s.m_AnimManager)
        s.m_AnimManager->animMeshVertexStart(true);
    // Turning rendering off skips the drawing of game and worlds, but the views below are still
    // gone through.
    if (!s.m_Config->m_disableRendering)
    {
        if (VexoAdapter* video = VexoAdapter::getptr())
            video->render();
        if (GameManager::s_instance)
            GameManager::s_instance->render();
        step("WorldManager::draw");
        if (s.m_WorldManager)
            s.m_WorldManager->draw();
        if (m_drawHook)
            m_drawHook(m_drawHookContext);
        // The baked-mesh requests of the world's drawing are all in.
        if (s.m_AnimManager)
            s.m_AnimManager->fillAnimMeshVertex();
    }
    step("displayViews(Camera)");
    displayViews(viewType_Camera, 1);
    step("displayViews(ViewportUI)");
    // uiDrawn is 1 if at least one interface view was drawn. The remote views then leave the
    // colours in place; without an interface they clear the screen themselves.
    const int uiDrawn = displayViews(viewType_ViewportUI, 1);
    step(uiDrawn ? "displayViews(Remote, noClear)" : "displayViews(Remote, clear)");
    displayViews(viewType_Remote, uiDrawn ? 0 : 1);
    if (gfx)
        gfx->endDisplay();
}

// Draws the active views of one type. The answer is needColorClear if at least one was drawn and 0
// otherwise, so a call that passes 0 gets 0 either way.
int ApplicationFramework::displayViews(ViewType type, int needColorClear)
{
    bool displayed = false;
    // A copy: drawing a view may create or delete views.
    vector<View*> views = View::m_views;
    for (View* view : views)
    {
        if (!view->m_isActive || view->m_type != type)
            continue;
        view->m_needColorClear = needColorClear;
        setCurrentView(view);
        displayCurrentView();
        displayed = true;
    }
    return displayed ? needColorClear : 0;
}

// Works on the shared current view, so setCurrentView has to come first, as in displayViews. The
// end call is made even when the content returns early because drawing is suspended.
void ApplicationFramework::displayCurrentView()
{
    View* view = View::m_currentView;
    if (!view)
        return;
    view->apply();
    GFXAdapter* gfx = S().m_GFXAdapter;
    if (gfx)
        gfx->beginViewDisplay();
    displayCurrentViewContent(*view);
    if (gfx)
        gfx->endViewDisplay();
}

void ApplicationFramework::displayCurrentViewContent(View& view)
{
    Singletons& s = S();
    GFXAdapter* gfx = s.m_GFXAdapter;
    if (gfx && gfx->isDrawingSuspended())
        return;
    // The animated meshes are handed over first, so that the drawing calls below can include them.
    if (s.m_AnimManager)
    {
        s.m_AnimManager->AnimMeshVertexDraw(view);
        s.m_AnimManager->AnimMeshVertexDraw2D(view);
    }
    if (!gfx)
        return;
    gfx->beginViewportRendering(view);
    gfx->drawPrimitives(view);
    gfx->drawAfterFX(view);
    // The 2D layer comes last, after the effects, so it lies on top and the effects do not alter
    // it.
    if (!s.m_Config->m_disableRendering && !gfx->isDisableRender2d())
        gfx->draw2DPrimitives(view);
    gfx->endViewportRendering(view);
}

// Null has no object to make current, so the shared pointer is cleared directly.
void ApplicationFramework::setCurrentView(View* view)
{
    if (view)
        view->setCurrentView();
    else
        View::m_currentView = nullptr;
}

// Held back under the same conditions as display, so that a frame that was not drawn is not shown
// over the system's own picture.
void ApplicationFramework::present()
{
    Singletons& s = S();
    TRCManagerAdapter* trc = s.m_TRCManagerAdapter;
    if (trc && (trc->isAFatalErrorRunning() || trc->isExitRequested()))
        return;
    if (View* main = View::m_mainView)
    {
        // display leaves the last drawn view current, so the main view is applied again before the
        // picture is shown.
        setCurrentView(main);
        main->apply();
    }
    if (s.m_SystemAdapter)
        s.m_SystemAdapter->present();
    if (s.m_GFXAdapter)
        s.m_GFXAdapter->cleanBufferEndOfFrame();
}

void ApplicationFramework::sleep(u32 milliseconds)
{
    os::sleepTicks(os::millisecondsToTicks(milliseconds));
}

// ------------------------------------------------------------------ boot and exit

int ApplicationFramework::StartMenusLoading()
{
    // Answers 1 without waiting for the menus, and also when there is no game manager, so the boot
    // goes on either way.
    if (GameManager::s_instance)
        GameManager::s_instance->loadMenus();
    return 1;
}

// Performs the boot step with the given index. Index 3 starts loading the menus, and 0, 1, 2 and 4
// do nothing but answer 1. Index 5 holds null and, like anything above it, answers 0 for no step.
int ApplicationFramework::ToMapBootProcess(unsigned stepIndex)
{
    using Step = int (*)(unsigned);
    static const Step s_steps[6] = {&bootStepNothing, &bootStepNothing, &bootStepNothing,
                                    [](unsigned) { return StartMenusLoading(); }, &bootStepNothing, nullptr};
    if (stepIndex >= 6 || !s_steps[stepIndex])
        return 0;
    return s_steps[stepIndex](stepIndex);
}

// Merely records the exit, and the reset thread does the rest. The first request wins: a reset
// pressed after this does not turn the shutdown into a restart.
void ApplicationFramework::PowerCallback()
{
    QAN_LOG_INFO("PowerCallback called.");
    TRCManagerAdapter_WII::RequestExit(Exit_Shutdown);
}

void ApplicationFramework::ResetCallback()
{
    QAN_LOG_INFO("ResetCallback called.");
    TRCManagerAdapter_WII::RequestExit(Exit_Restart);
}

// Takes the game down in the order its parts depend on each other: background loading stops, then
// game and worlds let go of their content, then the adapters end, and the locator goes last. After
// a fast exit was chosen, prepareFastExit does the work instead. Without an initialised locator
// there is nothing to take down.
void ApplicationFramework::destroy()
{
    if (m_bFastExit)
    {
        prepareFastExit();
        return;
    }
    Singletons& s = S();
    if (!s.m_bInit)
        return;
    step("destroy::requestExit");
    if (s.m_SystemAdapter)
    {
        s.m_SystemAdapter->requestExit();
        s.m_SystemAdapter->setSilentMode(true);
    }
    onDestroyStart();
    deleteCategory(m_startMapPages);
    m_startMapPages = nullptr;
    // Gives back the template that playStartMapFeedback requested, while the database still
    // exists.
    if (m_startMapFeedbackHeld && s.m_TemplateDatabase)
        s.m_TemplateDatabase->releaseTemplate(Path(m_startMapFeedbackMaterial));
    m_startMapFeedbackHeld = 0;
    step("destroy::stopAsyncLoad");
    // Loading has to stop before the game's resources are released below, or a load could finish
    // into something already freed.
    if (s.m_ResourceManager)
        s.m_ResourceManager->stopAsyncLoad(m_bFastExit);
    if (s.m_WorldManager)
        s.m_WorldManager->flushAsyncThread();
    onAsyncLoadStopped();
    step("destroy::unloadGameResources");
    if (s.m_GameInterface)
        s.m_GameInterface->unloadGameResources();
    if (VexoAdapter* video = VexoAdapter::getptr())
        video->flush();
    if (s.m_WorldManager)
        s.m_WorldManager->prepareShutDown();
    step("destroy::Scheduler");
    Scheduler::destroySingleton();
    InitFactory::destroy();
    step("destroy::unCompressManager");
    if (unCompressManager* uncompress = unCompressManager::getptr())
    {
        uncompress->destroy(m_bFastExit);
        deleteCategory(uncompress);
    }
    step("destroy::VexoAdapter");
    if (VexoAdapter* video = VexoAdapter::getptr())
    {
        video->destroy();
        deleteCategory(video);
    }
    // Ended before the system adapter is shut down, as the threads of the message adapter still
    // poll it.
    if (s.m_TRCManagerAdapter)
        s.m_TRCManagerAdapter->term();
    if (s.m_GFXAdapter)
        s.m_GFXAdapter->m_ZlistManager.destroyAll();
    step("destroy::adapterTerms");
    if (s.m_UserGeneratedContentAdapter)
        s.m_UserGeneratedContentAdapter->term();
    if (s.m_KinectAdapter)
        s.m_KinectAdapter->term();
    if (s.m_SmartGlassAdapter)
        s.m_SmartGlassAdapter->term();
    if (s.m_VideoFeedAdapter)
        s.m_VideoFeedAdapter->term();
    if (s.m_GestureAdapter)
        s.m_GestureAdapter->term();
    if (s.m_MicAdapter)
        s.m_MicAdapter->destroy();
    step("destroy::unregisterBundles");
    if (FileManager* files = s.m_FileManager)
    {
        files->unregisterBundle(Path("bundle"));
        files->unregisterBundle(Path("patch"));
    }
    step("destroy::PreloadManager");
    PreloadManager::destroy();
    if (s.m_TemplateDatabase)
    {
        s.m_TemplateDatabase->cleanUnusedTemplates(true);
        s.m_TemplateDatabase->m_delayDelete = 0;
    }
    step("destroy::GameInterface::end");
    if (s.m_GameInterface)
        s.m_GameInterface->end();
    if (s.m_GFXAdapter)
        s.m_GFXAdapter->destroyResources();
    if (s.m_SystemAdapter)
        s.m_SystemAdapter->shutdown();
    // From here on a button press no longer reaches this class, which would otherwise record an
    // exit during the last steps.
    os::setPowerCallback(nullptr);
    os::setResetCallback(nullptr);
    step("destroy::Singletons::destroy");
    // Has to come before Singletons::destroy, because s refers to the locator and must not be used
    // after that.
    FrameworkServices::releaseOwned(s);
    Singletons::destroy();
    Animation3DPlayer::edgeDestroy();
    BootLoader::reset();
    PrefetchFactory::clear();
    onDestroyDone();
}

// Stops the background work that could still be running and leaves the orderly unloading of
// worlds, resources and templates undone, as the process is about to end. onDestroyDone is called
// here even when the locator was never initialised.
void ApplicationFramework::prepareFastExit()
{
    Singletons& s = S();
    if (s.m_bInit)
    {
        step("fastExit");
        if (s.m_SystemAdapter)
            s.m_SystemAdapter->requestExit();
        if (s.m_ResourceManager)
            s.m_ResourceManager->stopAsyncLoad(m_bFastExit);
        if (WorldManager* worlds = WorldManager::getptr())
            worlds->fastStopAsyncLoad();
        if (unCompressManager* uncompress = unCompressManager::getptr())
            uncompress->destroy(m_bFastExit);
        if (s.m_MicAdapter)
            s.m_MicAdapter->fastDestroy();
        // Uses the short form of term, in keeping with the rest of this path.
        if (s.m_TRCManagerAdapter)
            s.m_TRCManagerAdapter->fastTerm();
        PreloadManager::stopThread();
        // A download still waiting for its server gives up at once.
        if (s.m_httpFileServiceProvider)
            s.m_httpFileServiceProvider->requestGlobalEnd();
        if (s.m_SystemAdapter)
            s.m_SystemAdapter->shutdown();
        // Comes last because the calls above still reach their services through the locator.
        Singletons::fastDestroy();
    }
    onDestroyDone();
}

} // namespace QAN
