/*
 * Runs a pause page over a GVX song or interlude and takes the player either back to it or out of
 * the session. The state chains call the gss_ hooks in order: entering resets the flags and sets
 * up the widgets, the main loop runs until a way out is chosen, and the leave hooks undo the
 * pause. Input and UI events only raise request flags; gss_process snapshots the outside state
 * with readFrame and lets processFrame act on both. The starting statuses of "Leave" and
 * "LeaveCompletely" carry the choice, so they must be switched together.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_LiveGroup.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_EnterPage.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ExitPage.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ForceElementsReady.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoNextScreenStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_LoadScenes.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ScreenAction.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_SingleGSS.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_PlayerPictoComponent.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_WorldMapComponent.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModuleEvent_GVX.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"
#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch.h"
#include "QK/gameplay/Managers/QK_AvatarManager.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "online/tracking/QK_TrackingManager.h"
#include "online/tracking/QK_TrackingTagsCollection.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_GVX_LiveGroup, mId_GameplayMisc)

namespace
{

using GVX = QK_GameModule_Gameplay_GVX;

// The page's child whose menu widget carries that tag, or of that name.
Actor* liveGroupChild(const Actor* page, const char* tag)
{
    // The tag lookup comes first and the first matching child wins; a child without a menu widget,
    // or with another tag, can still be found by name through the fallback below. A null page
    // gives null.
    if (!page)
        return nullptr;
    for (const ObjectRef& ref : page->getChildrenBindHandler().getChildren())
        if (Actor* child = ActorRef(ref).getActor())
            if (const QK_UIWidgetGroupMenu* menu = child->GetComponent<QK_UIWidgetGroupMenu>())
                if (menu->m_tag == StringID(tag))
                    return child;
    return QK_GS_GVX_SingleGSS::findPageChild(page, tag);
}

void liveGroupBroadcast(Event& event) { QK_GameModulesManager::broadcastToModules(event); }

QK_GS_GVX_LiveGroup* liveGroupOf(QK_GameScreen* screen)
{
    // A null screen or one of another type gives null, which the state wrappers at the end of the
    // file turn into an immediate success.
    return screen ? DynamicCast<QK_GS_GVX_LiveGroup>(screen) : nullptr;
}

} // namespace

// Adds the two exits used when the session is left. The names must match those that readFrame
// polls and gss_process activates.
void QK_GS_GVX_LiveGroup::createFlowConnections(QK_GM_FlowNode* node)
{
    QK_GS_Page::createFlowConnections(node);
    if (node)
        for (const char* name : {"backtohome", "background"})
            node->addConnection(StringID(name));
}

void QK_GS_GVX_LiveGroup::setupStateChains()
{
    // Calls QK_GameScreen directly, so any states QK_GS_Page would add by itself are not part of
    // these chains. The states of a chain are listed here in running order.
    QK_GameScreen::setupStateChains();
    // A state that the chain refuses still belongs to this function, so it is deleted here instead
    // of leaking.
    auto add = [this](const char* chain, QK_GSState* state) {
        if (!addStateToChain(chain, state))
            deleteCategory(state);
    };
    QK_ScenesBatch* batch = createSceneBatch<QK_ScenesBatch>("GVX_LiveGroup", View::MASKID_ALL, 2);
    auto* load = new (MemoryId::mId_GameplayMisc) QK_GSS_LoadScenes(batch);
    const QK_GameManager* game = QK_GameManager::getptr();
    // Without a game manager or its config the load state is still added, only with no scene path.
    if (const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr)
        load->addScenePath(config->getUiScene("gvx_livegroup"));
    load->m_statusOnLoad = EGSStatus_InitReady;
    add("Init", load);
    add("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    add("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_ForceElementsReady());
    // Runs before the page enters so that widgets, banner and flags are set up by then; the
    // afterEnter hook needs the picto component found here.
    add("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_GVX_LiveGroup_beforeEnter());
    add("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_EnterPage(1));
    add("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_GVX_LiveGroup_afterEnter());
    add("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    add("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_GVX_LiveGroup_process());
    add("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Deactivate));
    add("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_GVX_LiveGroup_beforeLeave());
    add("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ExitPage(0.0f));
    add("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_GVX_LiveGroup_afterLeave());
    add("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    // This chain is created here before states are added to it. It ends by unpreparing the screen,
    // where "Leave" ends by moving on to the next screen status.
    addStateChain("LeaveCompletely");
    add("LeaveCompletely", new (MemoryId::mId_GameplayMisc) QK_GSS_ExitPage(0.0f));
    add("LeaveCompletely", new (MemoryId::mId_GameplayMisc) QK_GSS_GVX_LiveGroup_afterLeaveCompletely());
    add("LeaveCompletely", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Unprepare));
    add("Unprepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    // The screen chooses on leaving which of the two ways out runs.
    setChainStartingStatus("Leave", EGSStatus_None, 1);
    setChainStartingStatus("LeaveCompletely", EGSStatus_None, 1);
}

// Prepares one stay of the overlay: clears what the last stay left, marks the song as paused for
// tracking, finds the page's widgets and sets leaving the session as the default way out. Each
// widget is optional and skipped when absent.
EGSState_ReturnValue QK_GS_GVX_LiveGroup::gss_beforeEnter()
{
    // The screen can be entered more than once, so the flags must start from zero. A leftover
    // m_startTransition, for instance, would make the next departure skip its transition.
    m_initDone = m_askToLeaveSession = m_leavingSession = m_askToCloseLiveGroup = m_delayClosingLiveGroup = 0;
    m_hidingPlayerPictos = 0;
    m_hidingPlayerPictosTime = 0.0;
    m_playerPictoComponent = nullptr;
    m_startTransition = m_transitionIsOver = 0;
    GVX* module = GVX::getRunning();
    // Counterpart of the processLevelStart call made when the player resumes during a song.
    if (module && module->isSongPlaying())
        if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
            tracking->processLevelPause();
    const Actor* page = getRelatedPage();
    if (Actor* pictos = liveGroupChild(page, "playerpictos"))
        m_playerPictoComponent = pictos->GetComponent<QK_GVX_PlayerPictoComponent>();
    if (Actor* banner = liveGroupChild(page, "bannersong"))
    {
        m_wdg_bannerSong = ActorRef(banner->getRef());
        if (module)
            module->displayBannerSong(m_wdg_bannerSong);
    }
    if (Actor* map = liveGroupChild(page, "WorldMap"))
    {
        const QK_UIWidgetGroup* widget = map->GetComponent<QK_UIWidgetGroup>();
        Actor* element = widget ? widget->getElementByFlag(String8("WorldMap")) : nullptr;
        if (QK_GVX_WorldMapComponent* world = element ? element->GetComponent<QK_GVX_WorldMapComponent>() : nullptr)
            world->setInPause(1);
    }
    if (Actor* leave = QK_GS_GVX_SingleGSS::findPageChild(page, "SessionLeave"))
        if (QK_UIWidgetGroup* button = leave->GetComponent<QK_UIWidgetGroup>())
            button->playUITapeLabel(String8("IS_GVX"), false);
    if (QK_UIPage* pageComponent = getPageComponent())
        pageComponent->setInputLevel(PageInputLevel_Pause);
    // Unless the player resumes, the overlay leaves with the session.
    setChainStartingStatus("LeaveCompletely", EGSStatus_Leave, 1);
    // Stays raised for the whole stay; both ways out lower it again, in gss_beforeLeave or
    // gss_afterLeaveCompletely.
    if (module)
        module->m_isInLiveGroup = 1;
    QAN_LOG_INFO("GVX: live group opened%s", module && module->isSongPlaying() ? " during the song" : "");
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GS_GVX_LiveGroup::gss_afterEnter()
{
    const GVX* module = GVX::getRunning();
    if (module && module->isSongPlaying())
    {
        // The song goes on for the ear only while the overlay is up.
        QK_GameModuleEvent_GVX_StartSong sound(0);
        liveGroupBroadcast(sound);
    }
    if (m_playerPictoComponent)
        m_playerPictoComponent->UpdatePlayerPictoList(QK_GVX_WorldMap_Pause);
    return EGSState_ReturnSuccess;
}

// Collects what processFrame decides on, and also starts the leave transition as a side effect.
// The transition and connection fields are filled only once m_leavingSession is set. As
// processFrame sets that flag after this read, the transition starts one frame after the request
// to leave.
QK_GS_GVX_LiveGroup::Frame QK_GS_GVX_LiveGroup::readFrame()
{
    Frame f;
    const GVX* module = GVX::getRunning();
    f.m_songPlaying = module && module->isSongPlaying();
    f.m_ingameActive = module && module->isFlowNodeActive(GVX::ENode_Ingame, false);
    f.m_interludeActive = module && module->isFlowNodeActive(GVX::ENode_Interlude, false);
    f.m_joiningParty = module && module->isJoiningParty();
    if (m_leavingSession)
    {
        QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
        // Guards the start so that the transition is launched once, although this branch runs on
        // each frame of the departure.
        if (!m_startTransition)
        {
            m_startTransition = 1;
            if (modules)
                modules->startTransition(&m_transitionToken, 0);
        }
        // Also counts as over when there is no modules manager or no transition is playing, so the
        // departure does not wait for one that isn't running.
        f.m_transitionOver = m_transitionToken.isOver() || !modules || !modules->isPlayingTransition();
        f.m_homeReady = isConnectionReady("backtohome", 1);
        f.m_backgroundActive = isConnectionActive("background");
        // An already active background needs no activation, so it counts as ready whatever
        // isConnectionReady would say.
        f.m_backgroundReady = f.m_backgroundActive || isConnectionReady("background", 0);
    }
    return f;
}

EGSState_ReturnValue QK_GS_GVX_LiveGroup::gss_process()
{
    if (m_initDone)
    {
        if (QK_AvatarManager* avatars = QK_AvatarManager::getptr())
            avatars->setMode(Avatar_GameMode_None);
        if (GVX* module = GVX::getRunning())
            module->displayBannerSong(m_wdg_bannerSong);
    }
    // The snapshot must be taken before processFrame, which changes m_leavingSession; the test
    // below relies on values read while that flag was still set.
    const Frame frame = readFrame();
    const EGSState_ReturnValue result = processFrame(frame);
    // Tells a finished departure from a resume, as both return success. On a departure
    // processFrame has just cleared m_leavingSession with m_transitionIsOver at 1; on a resume
    // m_transitionIsOver is still 0 from gss_beforeEnter, so no connection is activated.
    if (result == EGSState_ReturnSuccess && frame.m_homeReady && !m_leavingSession && m_transitionIsOver)
    {
        activateConnection("backtohome", 1, nullptr);
        if (!frame.m_backgroundActive)
            activateConnection("background", 1, nullptr);
    }
    return result;
}

// Advances the overlay by one frame and returns success once a way out is chosen. A departure
// under way comes first, then a new request to leave, then a resume; if leave and resume are both
// asked on one frame, leave wins and the resume is dropped.
EGSState_ReturnValue QK_GS_GVX_LiveGroup::processFrame(const Frame& f)
{
    // The first frame only marks the loop as started. It returns before the requests are cleared,
    // so one raised while the page was entering is handled on the next frame.
    if (!m_initDone)
    {
        m_initDone = 1;
        return EGSState_ReturnRunning;
    }
    QK_TrackingTagsCollection* tags = QK_TrackingTagsCollection::getptr();
    QK_TrackingManager* tracking = QK_TrackingManager::getptr();
    if (m_leavingSession)
    {
        m_transitionIsOver = f.m_transitionOver ? 1 : 0;
        // Three conditions must hold on the same frame: the transition is over and both
        // connections are ready. Until then nothing below runs, so the counters and the end event
        // are issued once per departure.
        if (!m_transitionIsOver || !f.m_homeReady || !f.m_backgroundReady)
            return EGSState_ReturnRunning;
        m_leavingSession = 0;
        if (f.m_songPlaying)
        {
            if (tags)
                *tags->tagPlayerRecap.m_NBGVXQS += 1;
            if (tracking)
            {
                tracking->processScoreRecap();
                tracking->processMapEnd();
            }
        }
        else if (tags)
            *tags->tagPlayerRecap.m_NBGVXQI += 1;
        if (f.m_joiningParty && tracking)
            tracking->processGVXJoinSessionAbort();
        QAN_LOG_INFO("GVX: live group left the session (%s)", f.m_songPlaying ? "during a song" : "between songs");
        QK_GameModuleEvent_GVX_LeaveSessionEnd end;
        liveGroupBroadcast(end);
        // Sets the full exit again explicitly, with the same pair of values as on entering.
        setChainStartingStatus("Leave", EGSStatus_None, 1);
        setChainStartingStatus("LeaveCompletely", EGSStatus_Leave, 1);
        return EGSState_ReturnSuccess;
    }
    if (m_askToLeaveSession)
    {
        if (tracking)
            tracking->processLevelEnd();
        // Only opens the departure; the branch above finishes it on later frames. The request is
        // cleared at the end of this frame, so the start event is sent once.
        m_leavingSession = 1;
        QK_GameModuleEvent_GVX_LeaveSessionStart start;
        liveGroupBroadcast(start);
    }
    else if (m_askToCloseLiveGroup || m_delayClosingLiveGroup)
    {
        // Between the song's end and the interlude both are up: wait until
        // one of them has gone, so the overlay hands back to the one left.
        if (f.m_ingameActive && f.m_interludeActive)
            m_delayClosingLiveGroup = 1;
        else
        {
            // Reached at once or after a delay. For example, a resume asked while both nodes are
            // active sets the delay flag and clears the request; next frame, with only the
            // interlude active, the delay flag alone leads here and the overlay closes.
            m_delayClosingLiveGroup = 0;
            if (f.m_songPlaying && tracking)
                tracking->processLevelStart();
            // Swaps the default set on entering, so that the chain returning to the game runs
            // instead of the one that leaves the session.
            setChainStartingStatus("Leave", EGSStatus_Leave, 1);
            setChainStartingStatus("LeaveCompletely", EGSStatus_None, 1);
            m_askToCloseLiveGroup = 0;
            QAN_LOG_INFO("GVX: live group resumes");
            return EGSState_ReturnSuccess;
        }
    }
    m_askToLeaveSession = 0;
    m_askToCloseLiveGroup = 0;
    return EGSState_ReturnRunning;
}

void QK_GS_GVX_LiveGroup::hidePictos()
{
    if (m_playerPictoComponent)
        m_playerPictoComponent->HidePlayerPictos();
}

// Hides the pictos, waits for the clock to move, then gives the song its video back. It returns
// running in between and so is called over at least two frames when there is a picto component;
// without one it finishes on the first call.
EGSState_ReturnValue QK_GS_GVX_LiveGroup::gss_beforeLeave()
{
    bool done = m_playerPictoComponent == nullptr;
    if (!done)
    {
        const f64 now = QK_Playlist::getLocalTime();
        if (!m_hidingPlayerPictos)
        {
            hidePictos();
            m_hidingPlayerPictos = 1;
            m_hidingPlayerPictosTime = now;
            return EGSState_ReturnRunning;
        }
        // One frame for the pictos to go.
        done = now - m_hidingPlayerPictosTime > 0.0;
        if (!done)
            return EGSState_ReturnRunning;
    }
    GVX* module = GVX::getRunning();
    // Opposite of the event sent in gss_afterEnter, which passed 0. It is skipped in the
    // interlude, where the song's video is not to be brought up by this overlay.
    if (module && module->isSongPlaying() && !module->m_isInInterlude)
    {
        QK_GameModuleEvent_GVX_StartSong video(1);
        liveGroupBroadcast(video);
    }
    if (module)
        module->m_isInLiveGroup = 0;
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GS_GVX_LiveGroup::gss_afterLeave()
{
    QK_GameModuleEvent_GVX_CloseLiveGroup close;
    liveGroupBroadcast(close);
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GS_GVX_LiveGroup::gss_afterLeaveCompletely()
{
    if (GVX* module = GVX::getRunning())
        module->m_isInLiveGroup = 0;
    // The resume path hides the pictos before the page exits; this path does it afterwards, and
    // the flag prevents a second hide.
    if (!m_hidingPlayerPictos)
    {
        hidePictos();
        m_hidingPlayerPictos = 1;
    }
    return EGSState_ReturnSuccess;
}

// Records the request only. processFrame acts on it, so events that arrive between frames cannot
// change the state in the middle of a decision.
void QK_GS_GVX_LiveGroup::processEvent(Event* event)
{
    QK_GS_Page::processEvent(event);
    const auto* ui = DynamicCast<QK_UIEventBase>(event);
    if (!ui)
        return;
    if (ui->m_Tag == GVX::s_SessionLeaveID)
        m_askToLeaveSession = 1;
    else if (ui->m_Tag == GVX::s_SessionResumeID)
        m_askToCloseLiveGroup = 1;
}

// Both the live group input and the back input resume, just like the resume button; no pad input
// here asks to leave the session.
void QK_GS_GVX_LiveGroup::receiveInput(const QK_PlayerId& player, PadType, f32, const StringID& action)
{
    if (!acceptsInput() || !canReceiveInput())
        return;
    const GVX* module = GVX::getRunning();
    if (module && (module->checkInputsForLiveGroup(u32(player), action.getId()) ||
                   module->checkInputsForBack(u32(player), action.getId())))
        m_askToCloseLiveGroup = 1;
}

// Defines a state's process as a call to one hook of the live group screen. The hook's result is
// passed on, so a hook that returns running keeps its state going; on another kind of screen the
// state succeeds at once and does not block the chain.
#define QK_IMPLEMENT_GVX_LIVEGROUP_STATE(ClassName, hook)                          \
    EGSState_ReturnValue ClassName::process(f32)                                   \
    {                                                                              \
        QK_GS_GVX_LiveGroup* s = liveGroupOf(m_gameScreen);                        \
        return s ? s->hook() : EGSState_ReturnSuccess;                             \
    }
QK_IMPLEMENT_GVX_LIVEGROUP_STATE(QK_GSS_GVX_LiveGroup_beforeEnter, gss_beforeEnter)
QK_IMPLEMENT_GVX_LIVEGROUP_STATE(QK_GSS_GVX_LiveGroup_afterEnter, gss_afterEnter)
QK_IMPLEMENT_GVX_LIVEGROUP_STATE(QK_GSS_GVX_LiveGroup_process, gss_process)
QK_IMPLEMENT_GVX_LIVEGROUP_STATE(QK_GSS_GVX_LiveGroup_beforeLeave, gss_beforeLeave)
QK_IMPLEMENT_GVX_LIVEGROUP_STATE(QK_GSS_GVX_LiveGroup_afterLeave, gss_afterLeave)
QK_IMPLEMENT_GVX_LIVEGROUP_STATE(QK_GSS_GVX_LiveGroup_afterLeaveCompletely, gss_afterLeaveCompletely)
#undef QK_IMPLEMENT_GVX_LIVEGROUP_STATE

} // namespace QAN
