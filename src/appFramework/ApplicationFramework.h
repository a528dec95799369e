#pragma once

#include "core/Types.h"
#include "core/strings/String8.h"
#include "engine/display/View.h"

namespace QAN
{

class CommandArgs;
class QK_StartMapPages;
class World;
class Path;

// The application object: brings the engine and the game up in a fixed
// order (init), runs the per-frame main loop (update) and takes everything
// down again (destroy, or the fast exit of the power-off path). It lives on
// the main thread, which is engine thread 0 from its construction on.
class ApplicationFramework
{
public:
    // Receives the name of every step of start-up, of each loop pass and of
    // teardown as it runs (diagnostics; --verbose prints the first frame).
    using StepObserver = void (*)(const char* step, void* context);

    static constexpr u32 FAST_EXIT_NOT_FORCED = 0xFFFFFFFFu;
    // A blocked pass sleeps this long instead of spinning.
    static constexpr u32 BLOCKED_SLEEP_MS = 10;

    ApplicationFramework();
    virtual ~ApplicationFramework();
    ApplicationFramework(const ApplicationFramework&) = delete;
    ApplicationFramework& operator=(const ApplicationFramework&) = delete;

    virtual bool preInit(CommandArgs& options);
    virtual void postInit();
    virtual void onDestroyDone() {}
    virtual void onDestroyStart() {}
    virtual bool isLoopExitRequested() { return false; }
    virtual void initPlatformOptions(CommandArgs&) {}
    virtual void updatePlatform(f32) {}
    virtual void initLate() {}
    virtual void displayCurrentView();
    virtual void displayCurrentViewContent(View& view);
    virtual void applyAppTitle(const String8&) {}
    virtual void setDataRoot(const String8&) {}
    virtual void registerPrefetch();
    virtual void onAsyncLoadStopped() {}
    virtual bool useFastExit() { return false; }
    virtual void initSystemAndGraphics(const String8& platformName);

    // Start-up. The command line is the option text ("key=value" pieces
    // joined with ';', bare values going to "map"); the path is not read.
    bool init(const String8& platformName, const String8& commandLine, const Path& dataPath);
    // The main loop: passes until the loop-exit test answers true.
    void update();
    void updateSingle();
    // One pass of the loop; answers whether the game was allowed to update.
    bool runPass();
    bool finishingSaveAfterBudget();
    void destroy();
    void prepareFastExit();

    void initInternal(const String8& platformName, int remoteMode);
    void readArgs(CommandArgs& options);
    void initTRCModule();
    void initLanguage(s32 language);
    static String8 getVersion();

    void display(f32 dt);
    int displayViews(ViewType type, int needColorClear);
    void setCurrentView(View* view);
    void present();
    static void sleep(u32 milliseconds);

    // The console's power and reset callbacks.
    static void PowerCallback();
    static void ResetCallback();
    // The boot procedure: steps 0 to 4 run in the first pass (3 loads the
    // menus); step 5 answers false from then on.
    static int ToMapBootProcess(unsigned step);
    static int StartMenusLoading();

    void setStepObserver(StepObserver observer, void* context);

    // Reproducible runs (set before init): the console clock becomes a
    // virtual one that each pass moves by one frame time, and each pass waits
    // for the work queued to the workers at its hand-over points (its start,
    // and before the loader's results are taken over).
    // Fixed step starts the console clock at this time (start-up before it
    // runs on the host clock and may take any time below it).
    static constexpr s64 FIXED_STEP_ORIGIN_SECONDS = 60;
    void setFixedStep(bool on);
    bool isFixedStep() const { return m_fixedStep != 0; }
    // Host runs: after this many updated frames the power button is pressed,
    // between two frames, and no further frame runs while the power path
    // ends the program; so N frames give exactly N frames of output (0: no
    // budget).
    void setFrameBudget(u32 frames) { m_frameBudget = frames; }
    // Prints the run's state digest every N updated frames (0: never).
    void setDigestEvery(u32 frames);
    // Called at the end of every loop pass with the frame number (host
    // output: frame files, the window).
    using PassHook = void (*)(u64 frame, void* context);
    void setPassHook(PassHook hook, void* context);
    // Called every displayed frame after the world has queued its drawing,
    // before the views draw (host demos add their primitives here).
    using DrawHook = void (*)(void* context);
    // The label every tape case of the start map plays once the map is
    // active (empty: none).
    void setStartMapTape(const String8& label) { m_startMapTape = label; }
    // Entry texts separated by ';' that every scrolling list and dropdown of
    // the start map is filled with once the map is active (empty: none).
    void setStartMapList(const String8& entries) { m_startMapList = entries; }
    void setStartMapAsMenu(bool asMenu) { m_startMapAsMenu = asMenu; }
    // What a menu screen would do with the answers of the start map's menus
    // (with --map-as-menu): an item named "open_" and a menu's name opens that
    // menu, a popup closes on its answer, a list on its back.
    void updateStartMapMenus();
    // Sends the start map's music input when its frame comes.
    void sendStartMapMusicInput();
    // The feedback action every effect controller of the start map plays on
    // the game material template at the frame given, or once the map is
    // active when that is later (empty action: none).
    void setStartMapFeedback(const String8& action, const String8& material, u32 frame)
    {
        m_startMapFeedbackAction = action;
        m_startMapFeedbackMaterial = material;
        m_startMapFeedbackFrame = frame;
    }
    // Once the start map is active, at frame `frame` (or then, if later),
    // the music input `name` takes `value` (empty name: none).
    void setStartMapMusicInput(const String8& name, u32 value, u32 frame)
    {
        m_startMapMusicInput = name;
        m_startMapMusicInputValue = value;
        m_startMapMusicInputFrame = frame;
    }
    void setDrawHook(DrawHook hook, void* context)
    {
        m_drawHook = hook;
        m_drawHookContext = context;
    }
    // One frame time of the loop rate, in console ticks (once init has set
    // the rate).
    static s64 frameTicks();
    // How long a hand-over point waits for stuck workers before it gives up
    // (the run then says it is no longer reproducible).
    static constexpr u32 SETTLE_LIMIT_SECONDS = 30;
    static constexpr u32 SAVE_FRAMES_PAST_BUDGET = 600;

    // Whether the global file table and the main bundle could be mounted at
    // start-up (the host checks its data root with these).
    bool isSecureFatLoaded() const { return m_secureFatLoaded != 0; }
    bool isMainBundleRegistered() const { return m_mainBundleRegistered != 0; }
    // Passes that slept because the game could not update.
    u32 getBlockedPassCount() const { return m_blockedPasses; }

    u32 m_uUpdate = 0;
    int m_bRunSound = 0;
    int m_bModeFinal = 1;
    int m_bFastExit = 0;
    u32 m_forceFastExit = FAST_EXIT_NOT_FORCED;
    // --editor=1: the start map goes to the game manager as a load request.
    u32 m_editorAsked = 0;
    u32 m_countOfContinuousFramesWithoutLoading = 0;

protected:
    void step(const char* name);

private:
    bool initGraphicsAndTRC();
    void update_startFrame();
    void update_network();
    void update_gameUpdate(f32 dt, f32 realDt);
    void update_Metronome(f32 dt);
    // The map named at start-up: its load is queued once the world manager
    // runs, and its world made active once it is listed.
    void loadStartMap();
    void activateStartMap();
    void fillStartMapLists(World& world);
    void settleWorkers(const char* point);
    void endFrameDigest();

    StepObserver m_stepObserver = nullptr;
    void* m_stepContext = nullptr;
    int m_soundAvailable = 0;
    int m_secureFatLoaded = 0;
    int m_mainBundleRegistered = 0;
    u32 m_blockedPasses = 0;
    int m_fixedStep = 0;
    u32 m_digestEvery = 0;
    PassHook m_passHook = nullptr;
    DrawHook m_drawHook = nullptr;
    void* m_drawHookContext = nullptr;
    void* m_passHookContext = nullptr;
    u32 m_frameBudget = 0;
    int m_budgetPressed = 0;
    u32 m_framesPastBudget = 0;
    // The start map's world until it is made active (its handle: the game
    // may delete it first).
    u32 m_startWorld = 0;
    String8 m_startMapTape;
    String8 m_startMapList;
    bool m_startMapAsMenu = false;
    u32 m_startMenuWorld = 0;
    bool m_startMenusClosed = false;
    String8 m_startMapFeedbackAction;
    String8 m_startMapFeedbackMaterial;
    u32 m_startMapFeedbackFrame = 0;
    String8 m_startMapMusicInput;
    u32 m_startMapMusicInputValue = 0;
    u32 m_startMapMusicInputFrame = 0;
    // The start map is active.
    bool m_startMapActive = false;
    // The active start map's world until the feedback is played.
    u32 m_startMapFeedbackWorld = 0;
    // The material template requested for it, given back at shutdown.
    int m_startMapFeedbackHeld = 0;
    // Shows the start map's menu pages one at a time, as a page screen would.
    QK_StartMapPages* m_startMapPages = nullptr;

    void playStartMapFeedback();
};

} // namespace QAN
