/*
 * Queues system and game message boxes and shows them one at a time. An add builds a box through a
 * virtual hook and pushes it on a stack; internal_newMessageProcess then picks the current box by
 * priority. Each update starts, opens, advances or deletes that box, pausing and resuming the game
 * around it, and then steps the tasks. The adapter owns the current box, the waiting ones and the
 * task meant for the next add. init must come first, since adds and updates do nothing before it.
 * Separately, a static hook passes file operation results to checkIOError.
 */
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/TemplateManager/TemplateObj.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/scene/AliasManager.h"
#include "engine/trc/TRCLocalisation_Template.h"
#include "engine/trc/TRCMessage_Base.h"
#include "engine/trc/TRCMessages.h"
#include "engine/trc/TRCTask.h"
#include "engine/ui/UIMenuItem.h"
#include "engine/ui/UIMessagePage.h"
#include "engine/actors/managers/UIMenuManager.h"
#include "engine/actors/Actor.h"
#include "gameplay/Components/UI/UIMenu.h"
#include "gameplay/Components/UI/UITextBox.h"
#include "gameplay/Managers/GameManager.h"

namespace QAN
{

namespace
{
constexpr u32 TRC_TASK_RESERVE = 5;

UIMenuManager* trcMenus() { return UIMenuManager::getptr(); }

// The engine's own menu scene for each message page.
Path messageMenuScene(const StringID& baseName)
{
    // The names must match the base names carried by the boxes. Any other name gives an empty
    // path, which getMessageMenu takes as nothing to spawn.
    static const char* const s_pages[][2] = {
        {"menuGeneric0Button", "world/ui/system/menugeneric0button.isc"},
        {"menuGeneric1Buttons", "world/ui/system/menugeneric1buttons.isc"},
        {"menuGeneric2Buttons", "world/ui/system/menugeneric2buttons.isc"},
        {"menuGeneric3Buttons", "world/ui/system/menugeneric3buttons.isc"},
    };
    for (const auto& page : s_pages)
        if (StringID(page[0]) == baseName)
            return Path(page[1]);
    return Path();
}

// The text of one child of a message menu (a label, or a button item's caption).
void setChildText(UIMenu* menu, const StringID& child, const String8& text)
{
    // Every link may be missing (menu, child, actor, text box), and the text is then dropped
    // without a message.
    UIComponent* component = (menu && child.isValid()) ? menu->getChildComponent(child) : nullptr;
    Actor* actor = component ? component->GetActor() : nullptr;
    if (UITextBox* box = actor ? actor->GetComponent<UITextBox>() : nullptr)
        box->setText(text, 1);
}
} // namespace

TRCManagerAdapter::TRCManagerAdapter()
{
    m_tasks.reserve(TRC_TASK_RESERVE);
}

TRCManagerAdapter::~TRCManagerAdapter()
{
    // The text table belongs to the template system, so it is released through the handler and the
    // pointer is only cleared, not deleted.
    m_templateClientHandler.freeUsedTemplates();
    m_TRClocalisationContainer = nullptr;
    for (TRCMessage_Base* box : m_messages)
        deleteCategory(box);
    m_messages.clear();
    deleteCategory(m_currentMessage);
    m_currentMessage = nullptr;
    for (TRCTask* task : m_tasks)
        deleteCategory(task);
    m_tasks.clear();
    // Only our own hook is taken out: another one installed since stays.
    if (m_fileCallbackInstalled)
    {
        // The setter hands back the hook it replaces, which is the only way used here to learn
        // whose it was. Null goes in first, and a foreign hook is then put back.
        File::OnFileOperationResultCallback previous = File::setOnFileOperationResultCallback(nullptr);
        if (previous != &TRCManagerAdapter::OnFileOperationResultCallback)
            File::setOnFileOperationResultCallback(previous);
    }
    deleteCategory(m_pTaskCaller);
    m_pTaskCaller = nullptr;
}

void TRCManagerAdapter::init()
{
    m_isInitialized = 1;
    m_enable = 1;
    File::setOnFileOperationResultCallback(&TRCManagerAdapter::OnFileOperationResultCallback);
    m_fileCallbackInstalled = true;
}

void TRCManagerAdapter::onFirstTRCFrame() { loadLUAFileForTRCLocalisation(); }

// ---------------------------------------------------------------- adding

void TRCManagerAdapter::resetOneShotParameters()
{
    // All bits set stands for no parameter, the same value the member starts with.
    m_u32_customParam = 0xFFFFFFFFu;
    // A task nobody took would be lost: the adapter owns it until a box does.
    deleteCategory(m_pTaskCaller);
    m_pTaskCaller = nullptr;
}

TRCMessage_Base* TRCManagerAdapter::queueBuiltMessage(TRCMessage_Base* box)
{
    if (box)
    {
        // The box goes through the stack even when nothing is showing: internal_newMessageProcess
        // then pops it straight back off as the current box.
        m_messages.push_back(box);
        internal_newMessageProcess();
    }
    resetOneShotParameters();
    // A raiser that wants the game paused says so on the box it gets back.
    if (box)
        box->m_needPause = 0;
    return box;
}

// When the adapter is not initialised or is disabled, it returns before touching the one-shot
// parameters, so they stay set for the next add. A duplicate does use them up, and a task waiting
// there is deleted.
TRCMessage_Base* TRCManagerAdapter::addMessage(ErrorContext context, int keep, PreStartCallback preStart,
                                               void* preStartParams, CloseListener onClose, void* onCloseParams)
{
    if (!m_isInitialized || !m_enable)
        return nullptr;
    // Must run before the one-shot parameters are reset, because existsMessage compares
    // m_u32_customParam with the controller of the waiting boxes.
    if (existsMessage(context))
    {
        resetOneShotParameters();
        return nullptr;
    }
    TRCMessage_Base* box = internal_buildAndAddMessage(context);
    // Raised messages are rare and worth a line, shown or not.
    QAN_LOG_WARNING("System message %d raised%s", s32(context), box ? "" : " (no box for it on this platform)");
    if (box)
    {
        box->m_isListen = keep;
        if (m_pTaskCaller)
        {
            // Ownership of the task moves to the box, replacing one the box may have come with.
            // The adapter's pointer has to be cleared here, or the reset in queueBuiltMessage
            // would delete a task the box still uses.
            deleteCategory(box->m_pTaskCaller);
            box->m_pTaskCaller = m_pTaskCaller;
            m_pTaskCaller = nullptr;
        }
        if (preStart)
            box->setPreStartCallback(preStart, preStartParams);
        if (onClose)
            box->setOnCloseCallback(onClose, onCloseParams);
        box->m_customParameter = m_u32_customParam;
    }
    return queueBuiltMessage(box);
}

// Unlike addMessage, this copies neither the custom parameter nor the task to the box. An override
// of buildGameplayMessage that wants the task must take it and clear m_pTaskCaller, since the
// reset that follows deletes whatever is left there.
TRCMessage_Base* TRCManagerAdapter::addGameplayMessage(ErrorContext context, int keep)
{
    if (!m_isInitialized || !m_enable)
        return nullptr;
    if (existsMessage(context))
    {
        resetOneShotParameters();
        return nullptr;
    }
    TRCMessage_Base* box = buildGameplayMessage(context);
    if (box)
        box->m_isListen = keep;
    return queueBuiltMessage(box);
}

// Nothing is deleted here, and the answer is null on every path, so a raiser can assign it to its
// own box pointer. A box still marked as kept stays in place even after it has been killed.
TRCMessage_Base* TRCManagerAdapter::removeGameplayMessage(TRCMessage_Base* box, int stopKeeping)
{
    if (!m_isInitialized || !m_enable || !box)
        return nullptr;
    if (stopKeeping)
        box->m_isListen = 0;
    if (box->m_isAlive)
        box->kill();
    return nullptr;
}

int TRCManagerAdapter::existsMessage(ErrorContext context) const
{
    // A box that may not be duplicated blocks a second one of its context whether it is current or
    // waiting.
    if (m_currentMessage && m_currentMessage->m_ErrorContext == context && !m_currentMessage->m_canBeDupplicated)
        return 1;
    for (const TRCMessage_Base* box : m_messages)
        if (box->m_ErrorContext == context && !box->m_canBeDupplicated)
            return 1;
    // A box that may be shown several times still shows once per controller.
    for (const TRCMessage_Base* box : m_messages)
        if (box->m_ErrorContext == context && box->m_canBeDupplicated && box->m_playerControllerId == m_u32_customParam)
            return 1;
    return 0;
}

// ---------------------------------------------------------------- choosing and showing

void TRCManagerAdapter::internal_newMessageProcess()
{
    if (m_currentMessage)
    {
        // Only the top of the stack is compared, and a tie leaves the current box in place. With a
        // current box of priority 2, a new one of priority 2 waits, while one of priority 3 takes
        // over.
        if (m_messages.empty() || m_currentMessage->m_displayPriority >= m_messages.back()->m_displayPriority)
            return;
        TRCMessage_Base* next = m_messages.back();
        m_messages.pop_back();
        if (!m_currentMessage->m_isWaiting)
        {
            // Hiding works on m_currentMessage, so it has to happen before the swap. Marking the
            // box as waiting makes the update start and open it again when its turn comes back.
            internal_hideCurrentMessage(0.0f);
            m_currentMessage->m_isWaiting = 1;
        }
        // The displaced box goes on top of the stack, so it is the first to return once the more
        // urgent one is gone.
        m_messages.push_back(m_currentMessage);
        m_currentMessage = next;
        return;
    }
    if (!m_messages.empty())
    {
        m_currentMessage = m_messages.back();
        m_messages.pop_back();
    }
}

void TRCManagerAdapter::pauseForMessage(const TRCMessage_Base& box)
{
    // The flag records that this adapter caused the pause, so a pause made by someone else is not
    // lifted when the box closes. With the base class's canPauseGameForMessage, which answers 0,
    // nothing is paused.
    if (canPauseGameForMessage() && !isGamePaused() && box.m_needPause)
    {
        pauseGame(GamePauseLevel_MENU);
        m_hasPausedTheGame = 1;
    }
}

void TRCManagerAdapter::update(f32 dt)
{
    if (!m_isInitialized)
        return;
    internal_update_messages(dt);
    // Asynchronous, sleeping and finished tasks are passed over. Messages are handled first, so a
    // task sees this frame's current box.
    for (TRCTask* task : m_tasks)
        if (task->_isAlive && !task->_isAsync && !task->_isSleeping)
            task->step();
}

void TRCManagerAdapter::internal_update_messages(f32 dt)
{
    TRCMessage_Base* box = m_currentMessage;
    if (!box)
    {
        // Set when a box that paused the game was closed. The resume is put off until this pass,
        // so that a box following directly can keep the game paused.
        if (m_unpauseGameIfCantShow)
        {
            if (isGamePaused())
            {
                unpauseGame(GamePauseLevel_MENU);
                m_hasPausedTheGame = 0;
            }
            m_unpauseGameIfCantShow = 0;
        }
        return;
    }
    if (box->m_isWaiting && internal_canDisplayMessage(box->m_forceOverPauseMenu))
    {
        // If start() refuses, no page is opened in this pass. If the page cannot be opened, the
        // box is killed, so it does not hold up the stack without being visible.
        if (box->start())
        {
            pauseForMessage(*box);
            const int opened = box->m_useUIMessageSystem ? internal_openSystemMessage(box)
                                                         : internal_openUIManagerMessage(box);
            if (!opened)
                box->kill();
        }
    }
    else if (box->m_isAlive)
    {
        box->update(dt);
        // Asked again on each update, because the raiser may set m_needPause after the add, and
        // the game may have been resumed while the box is showing.
        if (!box->m_isWaiting)
            pauseForMessage(*box);
        // The next box cannot show yet, so the pause left by the previous one is lifted. This also
        // frees a box that needs a pause of its own: internal_canDisplayMessage refuses it over a
        // paused game unless it is forced.
        if (m_unpauseGameIfCantShow && box->m_isWaiting)
        {
            if (isGamePaused())
            {
                unpauseGame(GamePauseLevel_MENU);
                m_hasPausedTheGame = 0;
            }
            m_unpauseGameIfCantShow = 0;
        }
    }
    // A kept box stays current after it has died, until its raiser clears m_isListen; the boxes
    // below it wait until then.
    if (m_currentMessage && !m_currentMessage->m_isAlive && !m_currentMessage->m_isListen)
    {
        internal_hideAndKillCurrentMessage();
        internal_newMessageProcess();
    }
}

bool TRCManagerAdapter::internal_canDisplayMessage(int forceOverPauseMenu) const
{
    const TRCMessage_Base* box = m_currentMessage;
    if (!box)
        return false;
    // Tested first, so a high-priority box shows even during a loading screen, over a paused game,
    // or when there is no game manager.
    if (box->m_systemPriority == HighPriority)
        return true;
    const GameManager* game = GameManager::s_instance;
    if (game && game->m_loadingScreenActive)
        return false;
    const ErrorContext context = box->m_ErrorContext;
    bool flowAllows = false;
    if (context == Net_SystemError)
    {
        // A network error may also show over a paused game, when the
        // platform lets network errors show at all.
        if (!canDisplayNetworkErrorMessage(context))
            return false;
        flowAllows = canDisplayTRCMessages() || isGamePaused();
    }
    else
        flowAllows = canDisplayTRCMessages() || context > Gam_enum;
    if (!flowAllows)
        return false;
    // A box that needs a pause waits for one already in force to end, unless it is forced over the
    // pause menu. A box that needs none may show over it.
    return forceOverPauseMenu || !isGamePaused() || !box->m_needPause;
}

void TRCManagerAdapter::internal_hideAndKillCurrentMessage()
{
    TRCMessage_Base* box = m_currentMessage;
    if (!box)
        return;
    // Only noted here; the next internal_update_messages lifts the pause, or holds it if another
    // box can show.
    if (m_hasPausedTheGame && isGamePaused())
        m_unpauseGameIfCantShow = 1;
    if (!box->m_isWaiting)
    {
        // With another box waiting, the mask refresh is put off by 0.75 s; with an empty stack the
        // delay is 0, except for the connection-in-progress box.
        const bool followed = !m_messages.empty() || box->m_ErrorContext == Net_ConnectionInProgress;
        internal_hideCurrentMessage(followed ? HIDE_DELAY_WHEN_FOLLOWED : 0.0f);
    }
    // Hiding reads m_currentMessage, and the context is read from the box, so both come before the
    // pointer is cleared and the box deleted.
    m_lastErrorContext = box->m_ErrorContext;
    m_currentMessage = nullptr;
    m_isDisplayingCorruptedSaveMsg = 0;
    deleteCategory(box);
}

void TRCManagerAdapter::killCurrentMessage()
{
    if (!m_currentMessage || m_currentMessage->m_isWaiting)
        return;
    m_currentMessage->kill();
    // Runs a pass with no time elapsed, so a box that is dead and not kept is removed now, and the
    // next one chosen, without waiting for the next frame.
    internal_update_messages(0.0f);
}

bool TRCManagerAdapter::isDisplayingError() const
{
    return m_isInitialized && m_currentMessage && !m_currentMessage->m_isWaiting;
}

// ---------------------------------------------------------------- UI pages

UIMenu* TRCManagerAdapter::getMessageMenu(const StringID& baseName) const
{
    UIMenuManager* menus = trcMenus();
    if (!menus || !baseName.isValid())
        return nullptr;
    // A registered menu wins over the engine's own scene. The scene is spawned on first demand, so
    // even filling in a field can create the menu.
    if (UIMenu* menu = menus->getUIMenu(baseName))
        return menu;
    const Path scene = messageMenuScene(baseName);
    return scene.isEmpty() ? nullptr : menus->spawnUIMenu(baseName, scene);
}

// Tries a menu first and falls back to the page registry. In both cases the page is shown before
// the box builds its content, and it then listens only to the controller the box allows. Zero
// makes the caller kill the box.
int TRCManagerAdapter::internal_openUIManagerMessage(TRCMessage_Base* box)
{
    UIMenuManager* menus = trcMenus();
    if (!menus || !box)
        return 0;
    if (UIMenu* menu = getMessageMenu(box->m_baseName))
    {
        // A menu shown again starts without the answer it gave last time.
        menu->resetValidateState();
        menus->showUIMenu(menu);
        box->buildMessage();
        menu->m_listenControllerId = box->m_allowedPlayer;
        return 1;
    }
    UIMessagePage* menu = menus->showMessagePage(box->m_baseName);
    if (!menu)
        return 0;
    box->buildMessage();
    menu->m_listenControllerId = box->m_allowedPlayer;
    return 1;
}

void TRCManagerAdapter::internal_hideCurrentMessage(f32 delay)
{
    UIMenuManager* menus = trcMenus();
    if (!menus)
        return;
    // A delay of zero leaves a delay set earlier as it is.
    if (delay > 0.0f)
        menus->m_delayRefreshMaskTime = f64(delay);
    if (m_currentMessage)
    {
        // The box may have been shown as a menu or as a registry page, and this is not recorded,
        // so both are hidden.
        if (UIMenu* menu = menus->getUIMenu(m_currentMessage->m_baseName))
            menus->hideUIMenu(menu);
        menus->hideMessagePage(m_currentMessage->m_baseName);
    }
}

bool TRCManagerAdapter::isDisplayingMessage(const TRCMessage_Base* box) const
{
    const UIMenuManager* menus = trcMenus();
    return box && menus && (menus->isDisplayUIMenu(box->m_baseName) || menus->isDisplayMessagePage(box->m_baseName));
}

StringID TRCManagerAdapter::getValidateItemId(const TRCMessage_Base* box) const
{
    // This test also covers a null box and a missing menu manager, which is why trcMenus() is used
    // below without a check.
    if (!isDisplayingMessage(box))
        return StringID::Invalid;
    if (const UIMenu* shown = trcMenus()->getUIMenu(box->m_baseName))
    {
        const UIItem* item = shown->getValidateItem();
        return item ? item->getFriendlyID() : StringID::Invalid;
    }
    const UIMessagePage* menu = trcMenus()->getMessagePage(box->m_baseName);
    const UIMenuItem* item = menu ? menu->getValidateItem() : nullptr;
    return item ? item->getFriendlyID() : StringID::Invalid;
}

StringID TRCManagerAdapter::getBackItemId(const TRCMessage_Base* box) const
{
    // Same order as getValidateItemId: when a menu exists under that name its answer is final,
    // even an invalid id, and the page registry is not asked.
    if (!isDisplayingMessage(box))
        return StringID::Invalid;
    if (const UIMenu* shown = trcMenus()->getUIMenu(box->m_baseName))
    {
        const UIItem* item = shown->getBackItem();
        return item ? item->getFriendlyID() : StringID::Invalid;
    }
    const UIMessagePage* menu = trcMenus()->getMessagePage(box->m_baseName);
    const UIMenuItem* item = menu ? menu->getBackItem() : nullptr;
    return item ? item->getFriendlyID() : StringID::Invalid;
}

// The base class knows no button items, so buildButtonField changes nothing until a subclass
// overrides this.
StringID TRCManagerAdapter::getButtonIDFromButtonType(ButtonType) const { return StringID::Invalid; }

void TRCManagerAdapter::buildMessageField(const StringID& baseName, const String8& text, u32)
{
    setChildText(getMessageMenu(baseName), StringID("message"), text);
}

void TRCManagerAdapter::buildTitleField(const StringID& baseName, const String8& text, u32)
{
    setChildText(getMessageMenu(baseName), StringID("title"), text);
}

void TRCManagerAdapter::buildButtonField(const StringID& baseName, const String8& caption, ButtonType type)
{
    setChildText(getMessageMenu(baseName), getButtonIDFromButtonType(type), caption);
}

// ---------------------------------------------------------------- listeners

void TRCManagerAdapter::addListener(CloseListener listener, void* parameter)
{
    if (listener)
        m_listenersOnClose.push_back(TRCListener{listener, parameter});
}

int TRCManagerAdapter::removeListener(CloseListener listener, void* parameter)
{
    for (u32 i = 0; i < m_listenersOnClose.size(); ++i)
    {
        // Function and parameter must both match, so one function registered with two parameters
        // is removed one pair at a time.
        if (m_listenersOnClose[i].m_function == listener && m_listenersOnClose[i].m_params == parameter)
        {
            m_listenersOnClose.removeAt(i);
            return 1;
        }
    }
    return 0;
}

void TRCManagerAdapter::notifyCloseListeners(const StringID& item, TRCMessage_Base* box)
{
    // A listener may register or remove listeners while it runs.
    const vector<TRCListener> listeners = m_listenersOnClose;
    // Because the copy is walked, a listener removed during this round is still called in it; its
    // parameter must stay valid until the round ends.
    for (const TRCListener& entry : listeners)
        entry.m_function(item, box, entry.m_params);
}

// ---------------------------------------------------------------- game

int TRCManagerAdapter::canDisplayTRCMessages() const
{
    GameManager* game = GameManager::s_instance;
    return game && game->canDisplayTRCMessages() ? 1 : 0;
}

void TRCManagerAdapter::pauseGame(GamePauseLevel level)
{
    if (GameManager* game = GameManager::s_instance)
        game->pause(level, 0, 0xFFFFFFFFu);
}

void TRCManagerAdapter::unpauseGame(GamePauseLevel level)
{
    if (GameManager* game = GameManager::s_instance)
        game->resume(level, 0, 0xFFFFFFFFu);
}

// Pauses and resumes are applied strictly in turn, starting with a pause. With 2 pauses and 1
// resume posted and none applied, it pauses, resumes and pauses again, then returns with the game
// paused. A resume posted without its pause waits for that pause.
void TRCManagerAdapter::applyPostedGamePause()
{
    for (;;)
    {
        if (m_appliedPauses == m_appliedResumes && m_appliedPauses != m_postedPauses.load())
        {
            ++m_appliedPauses;
            pauseGame(GamePauseLevel_TRC);
        }
        else if (m_appliedResumes != m_appliedPauses && m_appliedResumes != m_postedResumes.load())
        {
            ++m_appliedResumes;
            unpauseGame(GamePauseLevel_TRC);
        }
        else
            return;
    }
}

void TRCManagerAdapter::setMainIndexPlayer(u32 playerIndex, u32 controllerId)
{
    if (GameManager* game = GameManager::s_instance)
        game->setMainIndexPlayer(playerIndex, controllerId);
}

u32 TRCManagerAdapter::getMainIndexPlayer() const
{
    const GameManager* game = GameManager::s_instance;
    // Without a game manager the answer is 0, which callers cannot tell apart from a real index 0.
    return game ? game->m_mainIndexPlayer : 0;
}

u32 TRCManagerAdapter::getMainIndexPlayerControllerId() const
{
    const GameManager* game = GameManager::s_instance;
    return game ? game->m_mainIndexPlayerControllerId : 0;
}

int TRCManagerAdapter::isPadConnectedInGame(u32 controllerId)
{
    GameManager* game = GameManager::s_instance;
    return game && game->getLocalPlayerFromControllerId(controllerId) ? 1 : 0;
}

void TRCManagerAdapter::enableRESETandPOWER()
{
    // Calls nest: after two disables, one enable still leaves the count at 1. The test keeps a
    // surplus enable from wrapping the unsigned counter.
    if (m_ResetCounter > 0)
        --m_ResetCounter;
}

void TRCManagerAdapter::disableRESETandPOWER() { ++m_ResetCounter; }

// ---------------------------------------------------------------- texts

int TRCManagerAdapter::loadLUAFileForTRCLocalisation()
{
    const AliasManager* aliases = AliasManager::getptr();
    TemplateDatabase* templates = TemplateDatabase::getptr();
    if (!aliases || !templates)
        return 0;
    const Path& path = aliases->getPath(String8("localisationTRC"));
    if (path.isEmpty())
        return 0;
    m_TRClocalisationContainer = templates->requestTemplate<TRCLocalisation_Template>(path);
    if (!m_TRClocalisationContainer)
    {
        QAN_LOG_WARNING("TRCManagerAdapter: the system messages' text table is missing; boxes show no text");
        return 0;
    }
    // Registered only after a successful request, so the destructor's freeUsedTemplates has a
    // matching use to release.
    m_templateClientHandler.addUsedTemplate(path);
    return 1;
}

// The first entry with the context wins. The pointer leads into the loaded table or to a member of
// this adapter, so callers must neither free it nor keep it beyond the adapter's life.
const TRCLocalisation_Detail* TRCManagerAdapter::getTRCLocalisationDetail(ErrorContext context) const
{
    if (m_TRClocalisationContainer)
        for (const TRCLocalisation_Detail& entry : m_TRClocalisationContainer->m_TRCLocalisationList)
            if (entry.m_TRCError == context)
                return &entry;
    return &m_TRClocalisationDetailInvalid;
}

void TRCManagerAdapter::internal_buildAndAddMessage_commonHelper(ErrorContext context, const String8&,
                                                                  TRCMessage_Base*& box,
                                                                  const TRCLocalisation_Detail*)
{
    // For other contexts, or when memory runs out, the caller's box pointer is left as it was. The
    // new box is not queued here; the caller has to pass it on.
    if (context != Net_PlatformConnectionRequired && context != Net_WoxServerConnectionError)
        return;
    TRCMessage_OneButton* oneButton = new (MemoryId::mId_System) TRCMessage_OneButton(context, 0);
    if (!oneButton)
        return;
    oneButton->buildFromLocalisationDetail(getTRCLocalisationDetail(context), 0xFFFFFFFFu);
    box = oneButton;
}

// ---------------------------------------------------------------- file results

ErrorContext TRCManagerAdapter::contextOfFileOperation(FileOperation operation)
{
    switch (operation)
    {
    case FileOp_Write:
        return IO_WritingFile;
    case FileOp_Read:
        return IO_ReadingFile;
    case FileOp_GetInfo:
        return IO_DescriptingFile;
    case FileOp_Open:
        return IO_OpeningFile;
    case FileOp_Rename:
        return IO_RenamingFile;
    case FileOp_Delete:
        return IO_DeletingFile;
    }
    // An operation outside the list gets the generic context, which the callback below takes as a
    // sign not to judge the result.
    return GenericContexte;
}

int TRCManagerAdapter::OnFileOperationResultCallback(FileOperation operation, int result)
{
    const ErrorContext context = contextOfFileOperation(operation);
    TRCManagerAdapter* adapter = TRCManagerAdapter::getptr();
    if (context == GenericContexte || !adapter)
        return result;
    int judged = result;
    // The verdict returned by checkIOError is not used; what counts is the value it may rewrite
    // through the reference. The base version changes nothing, so the file layer gets its own
    // result back.
    adapter->checkIOError(context, judged);
    return judged;
}

} // namespace QAN
