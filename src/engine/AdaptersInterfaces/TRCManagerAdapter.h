#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "core/file/File.h"
#include "core/strings/String8.h"
#include "core/strings/StringID.h"
#include "engine/TemplateManager/TemplateClientHandler.h"
#include "engine/trc/TRCLocalisation_Detail.h"
#include "engine/trc/TRCTypes.h"

#include <atomic>

namespace QAN
{

enum GamePauseLevel : s32;
class TRCLocalisation_Template;
class TRCMessage_Base;
class TRCTask;
class UIComponent;
class UIMenu;

// How the program is asked to end. The first exit recorded wins.
enum ExitValue : u32
{
    Exit_None = 0,
    Exit_Shutdown = 1,
    Exit_Restart = 2,
    Exit_BackToMenu = 3,
    Exit_BackToDataManagement = 4,
};

// The system-message adapter: the one way the engine and the game show the
// messages the console requires (disc, saves, controllers, network,
// microphone) and their own pop-ups. Requests come keyed by error context;
// the platform (or the game) builds a box for each; the boxes wait on a
// stack and show one at a time through the UI menu manager, the game paused
// around those that need it; answers reach close callbacks and listeners.
// It also judges every file operation's result and holds the exit value and
// the fatal-error flag that the main loop reads.
class TRCManagerAdapter : public TemplateSingleton<TRCManagerAdapter>
{
public:
    enum IOError : s32
    {
        IOErr_None = 0,
        IOErr_Internal = 1,
        IOErr_DiscNotFound = 2,
        IOErr_FileNotFound = 3,
    };
    enum AllowTracking : s32
    {
        AllowTracking_Invalid = 0,
        AllowTracking_Yes = 1,
        AllowTracking_No = 2,
    };
    enum CorruptedSaves : s32
    {
        CorruptedSaves_Invalid = 0,
        CorruptedSaves_Yes = 1,
        CorruptedSaves_No = 2,
    };
    enum FreeSpaceForSaves : s32
    {
        FreeSpaceForSaves_Invalid = 0,
        FreeSpaceForSaves_Enough = 1,
        FreeSpaceForSaves_NotEnough = 2,
    };

    // Zero refuses the box's start.
    using PreStartCallback = s32 (*)(TRCMessage_Base* box, void* parameter);
    // Told the answer when a box closes.
    using CloseListener = void (*)(const StringID& item, TRCMessage_Base* box, void* parameter);

    struct TRCListener
    {
        CloseListener m_function;
        void* m_params;
    };
    struct OnlineMessage
    {
        ErrorContext m_err = Net_NoErrorFound;
        u32 m_code = 0;
    };

    // Delay before the mask under a closing box is refreshed when another box
    // follows (and always for the connection-in-progress box).
    static constexpr f32 HIDE_DELAY_WHEN_FOLLOWED = 0.75f;

    TRCManagerAdapter();
    ~TRCManagerAdapter() override;
    TRCManagerAdapter(const TRCManagerAdapter&) = delete;
    TRCManagerAdapter& operator=(const TRCManagerAdapter&) = delete;

    // ------------------------------------------------ overridable operations
    virtual int canDisplayNetworkErrorMessage(ErrorContext) const { return 1; }
    // The platform's own message dialog; none here, so opening "succeeds".
    virtual int internal_openSystemMessage(TRCMessage_Base*) { return 1; }
    // The platform's box for a context; null when it knows none.
    virtual TRCMessage_Base* internal_buildAndAddMessage(ErrorContext) { return nullptr; }
    // Shows the box's page; 0 when the page does not exist.
    virtual int internal_openUIManagerMessage(TRCMessage_Base* box);
    virtual void internal_hideCurrentMessage(f32 delay);
    // True when the box's page is already on screen.
    virtual bool isDisplayingMessage(const TRCMessage_Base* box) const;
    // Once after start-up: loads the localised text table.
    virtual void onFirstTRCFrame();
    virtual void update(f32 dt);
    virtual void init();
    virtual void terminate() {}
    virtual void enableRESETandPOWER();
    virtual void disableRESETandPOWER();
    // A box is on screen (rumble stops meanwhile).
    virtual bool isDisplayingError() const;
    // Whether the save notice may be shown or hidden now.
    virtual int canDisplaySaveNotification() const { return 1; }
    // 1 when there is room for that many blocks and entries.
    virtual int checkSpaceDisk(ErrorContext, u32, u32) { return 1; }
    // 1 when a file operation's result is acceptable; may rewrite it.
    virtual int checkIOError(ErrorContext, int&) { return 1; }
    virtual void setMainIndexPlayer(u32 playerIndex, u32 controllerId);
    virtual u32 getMainIndexPlayer() const;
    virtual u32 getMainIndexPlayerControllerId() const;
    virtual int isPadConnectedInGame(u32 controllerId);
    virtual void pauseGame(GamePauseLevel level);
    virtual void unpauseGame(GamePauseLevel level);
    // From another thread (the disc-error thread): asks for the game to be
    // paused at the system-error level, then (once the error is over) no
    // longer. The game's pause state belongs to the main loop, which applies
    // the requests at the top of its next frame (applyPostedGamePause).
    void postGamePause(bool paused) { (paused ? m_postedPauses : m_postedResumes).fetch_add(1); }
    // Main loop only: applies the posted requests in their order, each pause
    // before the resume that follows it (a main loop held through a whole
    // error catches up with both).
    void applyPostedGamePause();
    // The game's boxes (contexts from Gam_enum up); none in the engine.
    virtual TRCMessage_Base* buildGameplayMessage(ErrorContext) { return nullptr; }
    virtual OnlineMessage checkForOnlineTrcMessagesToDisplay() { return OnlineMessage(); }
    virtual TRCMessage_Base* buildGameplayMessageIfNoOnlineErrorFound(ErrorContext, int, u32, int) { return nullptr; }
    virtual int needBootSequence() { return 0; }
    // Data the disc must hold cannot be read: the console's fatal disc
    // message takes the screen and holds the game until the power goes.
    // Nothing here (no console to show it).
    virtual void raiseFatalDiscError() {}
    virtual int isStartedLoad(u32) { return 0; }
    virtual int askAllowTracking() { return 0; }
    virtual void resetValidateState(const StringID&) {}
    virtual void setIsLockedMenu(const StringID&, int) {}
    // Fill the fields of a box's page: the texts of the children of the
    // box's menu named "message" and "title", and the caption of the button
    // item of that type; nothing without such a menu or child.
    virtual void buildMessageField(const StringID& baseName, const String8& text, u32 unused);
    virtual void buildTitleField(const StringID& baseName, const String8& text, u32 unused);
    virtual void buildButtonField(const StringID& baseName, const String8& caption, ButtonType type);
    virtual StringID getCurrentSelectedButton(UIMenu*) { return StringID::Invalid; }
    virtual int isButtonTypeValidated(UIComponent*, ButtonType) { return 0; }
    virtual int isGamePaused() const { return 0; }
    virtual int canPauseGameForMessage() const { return 0; }
    virtual void onPressStartInMainMenu(u32) {}
    virtual void connectDefaultController(u32) {}
    virtual int disconnectDefaultController() { return -1; }
    virtual int changePlayerConnection(int, u32, u32, int) { return -1; }
    virtual u32 getPadCountToCheck() const { return 1; }
    virtual u32 getControllerIdFromPlayerIndex(u32) { return 0; }
    virtual StringID getButtonIDFromButtonType(ButtonType type) const;
    // The friendly id of the validate (back) item of the box's page while it
    // shows, else the invalid id.
    virtual StringID getValidateItemId(const TRCMessage_Base* box) const;
    virtual StringID getBackItemId(const TRCMessage_Base* box) const;
    // The menu showing the boxes of that base name: a registered one, or the
    // engine's own one spawned into the menu manager's UI world; null when
    // neither exists (the page registry then answers for it).
    UIMenu* getMessageMenu(const StringID& baseName) const;
    // Last words before the program ends (nothing by default).
    virtual void term() {}
    virtual void fastTerm() {}

    // ------------------------------------------------ messages
    // Builds the platform's box for the context and queues it. `keep`: the
    // box stays until its raiser removes it. Null when not initialised,
    // disabled, a duplicate, or no box exists for the context. The one-shot
    // parameters (m_u32_customParam, m_pTaskCaller) are reset by every add
    // that gets past the enable test.
    TRCMessage_Base* addMessage(ErrorContext context, int keep = 0, PreStartCallback preStart = nullptr,
                                void* preStartParams = nullptr, CloseListener onClose = nullptr,
                                void* onCloseParams = nullptr);
    // The game's box for a context of its own.
    TRCMessage_Base* addGameplayMessage(ErrorContext context, int keep);
    // Closes a box its raiser kept; `stopKeeping` lets the next update delete it.
    TRCMessage_Base* removeGameplayMessage(TRCMessage_Base* box, int stopKeeping);
    int existsMessage(ErrorContext context) const;
    void killCurrentMessage();
    TRCMessage_Base* getCurrentMessage() const { return m_currentMessage; }
    // Waiting boxes, the next one shown last.
    const vector<TRCMessage_Base*>& getWaitingMessages() const { return m_messages; }

    // Close listeners, called after the closing box's own callback. A pair
    // registered twice is called twice; removal takes the first match.
    void addListener(CloseListener listener, void* parameter);
    int removeListener(CloseListener listener, void* parameter);
    // Calls every close listener registered when the call starts.
    void notifyCloseListeners(const StringID& item, TRCMessage_Base* box);
    u32 getListenerCount() const { return m_listenersOnClose.size(); }

    // The context's entry of the text table; the default entry (empty texts)
    // when the table or the entry is missing. Never null.
    const TRCLocalisation_Detail* getTRCLocalisationDetail(ErrorContext context) const;
    int loadLUAFileForTRCLocalisation();

    int canDisplayTRCMessages() const;
    bool isExitRequested() const { return m_currentExitValue.load() != Exit_None; }
    bool isAFatalErrorRunning() const { return m_fatalError.load() != 0; }
    ExitValue getCurrentExitValue() const { return ExitValue(m_currentExitValue.load()); }
    void setCurrentExitValue(ExitValue value) { m_currentExitValue = value; }
    void enableMessagesListener() { m_enable = 1; }
    void disableMessagesListener() { m_enable = 0; }
    bool isMessagesListenerEnabled() const { return m_enable != 0; }
    bool isInitialised() const { return m_isInitialized != 0; }

    // Every file operation's result passes here (installed by init): the
    // operation names a context and checkIOError may rewrite the result.
    static int OnFileOperationResultCallback(FileOperation operation, int result);
    // The context each file operation is judged under; GenericContexte for none.
    static ErrorContext contextOfFileOperation(FileOperation operation);

    // One-shot parameters for the next add: a number or code for its text,
    // and the task that owns the box.
    u32 m_u32_customParam = 0xFFFFFFFFu;
    String8 m_string_customParam;
    String8 m_string_customParam2;
    TRCTask* m_pTaskCaller = nullptr;
    u32 m_ResetCounter = 0;
    ErrorContext m_lastErrorContext = GenericContexte;
    int m_hasPausedTheGame = 0;
    int m_unpauseGameIfCantShow = 0;
    int m_warningBootMessageDisplayed = 0;
    std::atomic<s32> m_ioError{IOErr_None};
    ExitValue m_debugExitValue = Exit_None;
    u32 m_freeSpaceDiskKB = 0xFFFFFFFFu;
    u32 m_neededSpaceDiskKB = 0;
    int m_fileNotFoundAsError = 0;
    int m_isDisplayingCorruptedSaveMsg = 0;
    AllowTracking m_allowTracking = AllowTracking_Invalid;
    CorruptedSaves m_corruptedSaves = CorruptedSaves_Invalid;
    FreeSpaceForSaves m_freeSpaceForSaves = FreeSpaceForSaves_Invalid;
    u32 m_defaultControllerId = 0xFFFFFFFFu;
    int m_isDeviceChanged = 0;
    int m_needSequenceBoot = 1;
    u32 m_PausedCounter = 0;

protected:
    void internal_newMessageProcess();
    void internal_update_messages(f32 dt);
    bool internal_canDisplayMessage(int forceOverPauseMenu) const;
    void internal_hideAndKillCurrentMessage();
    // The box of the two network contexts every platform shows alike.
    void internal_buildAndAddMessage_commonHelper(ErrorContext context, const String8& text, TRCMessage_Base*& box,
                                                   const TRCLocalisation_Detail* detail);
    // The shared tail of the two adds.
    TRCMessage_Base* queueBuiltMessage(TRCMessage_Base* box);
    void resetOneShotParameters();
    // Pauses the game at the menu level for a box that needs it, when allowed.
    void pauseForMessage(const TRCMessage_Base& box);

    // Written by the console's disc-error and reset threads, read by the
    // main loop.
    std::atomic<u32> m_currentExitValue{Exit_None};
    std::atomic<s32> m_fatalError{0};
    // Posted by another thread, applied by the main loop (which alone reads
    // and writes the applied counts).
    std::atomic<u32> m_postedPauses{0};
    std::atomic<u32> m_postedResumes{0};
    u32 m_appliedPauses = 0;
    u32 m_appliedResumes = 0;

private:
    vector<TRCListener> m_listenersOnClose;
    vector<TRCMessage_Base*> m_messages;
    vector<TRCTask*> m_tasks;
    TRCMessage_Base* m_currentMessage = nullptr;
    int m_isInitialized = 0;
    int m_enable = 0;
    const TRCLocalisation_Template* m_TRClocalisationContainer = nullptr;
    TRCLocalisation_Detail m_TRClocalisationDetailInvalid;
    TemplateClientHandler m_templateClientHandler;
    bool m_fileCallbackInstalled = false;
};

} // namespace QAN
