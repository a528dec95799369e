/*
 * Runs the online dance floor's gameplay module: it builds a graph of screens, listens to the
 * module manager's events, and keeps the player's community, party statistics and saved record.
 * The UI listener starts in init, the module events in prepare, and activate switches surroundings
 * such as tracking and the home button; terminate, unprepare and deactivation undo them. Events
 * feed the current party's counters, closing a party stamps its end time, and onSaving then folds
 * the counters into the best values it writes. The playlist singleton supplies songs, themes and
 * scores, and the methods that use its instance check for it first.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"

#include "QK/gameplay/Events/QK_AvatarPlayAnimationEvent.h"
#include "QK/gameplay/Events/QK_EventScoreUpdate.h"
#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIMenuChoiceEvents.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Background.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_Screens.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_RecapWorld.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Crews.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Friends.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Interlude.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_WaitingRecap.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_ThemeResult.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_ThemeSelection.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Vote.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_SongPrez.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_CoachResult.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Acceptation.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_CoachSelection.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Deconnection.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Home.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Loading.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_MainLayer.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_WaitingScreen.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModuleEvent_GVX.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeMaker.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAsset.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetsManager.h"
#include "QK/gameplay/Managers/QK_AvatarDatabase.h"
#include "QK/gameplay/Managers/QK_AvatarDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_EventMoveFeedback.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_MojoManager.h"
#include "QK/gameplay/Managers/QK_Player.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Mojo.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "QK/gameplay/components/UI/QK_UIPage_Country_Choice.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "engine/localisation/LocalisationManager.h"
#include "adapters/SystemAdapter_WII/SystemAdapter_WII.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/math/Seeder.h"
#include "core/strings/String8Patcher.h"
#include "engine/actors/Actor.h"
#include "engine/singleton/Singletons.h"
#include "engine/sound/SoundManager.h"
#include "online/tracking/QK_TrackingManager.h"

#include <algorithm>
#include <cstdio>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GameModule_Gameplay_GVX, mId_Serialization)

const StringID QK_GameModule_Gameplay_GVX::s_SessionLeaveID("SessionLeave");
const StringID QK_GameModule_Gameplay_GVX::s_SessionResumeID("SessionResume");
const StringID QK_GameModule_Gameplay_GVX::s_SessionJoinID("SessionJoin");
// The string is not the constant's name in other words: this id is built from "SessionList", so
// data that refers to it has to use that string.
const StringID QK_GameModule_Gameplay_GVX::s_SessionAddFriendID("SessionList");
const StringID QK_GameModule_Gameplay_GVX::s_HomeFriendsId("Friends_Btn");
const StringID QK_GameModule_Gameplay_GVX::s_MainLayerGotoGameplayId("MainLayerGotoGameplay");
const StringID QK_GameModule_Gameplay_GVX::s_MainLayerExitId("MainLayerExit");
const StringID QK_GameModule_Gameplay_GVX::s_MainLayerGotoGhostId("MainLayerGotoGhost");
const StringID QK_GameModule_Gameplay_GVX::s_NeedToDisplayJaugeId("NeedToDisplayJauge");
const StringID QK_GameModule_Gameplay_GVX::s_ClosePartyRecapId("ClosePartyRecap");
const StringID QK_GameModule_Gameplay_GVX::s_DisplayBackBtn("ShowBackBtn");
const StringID QK_GameModule_Gameplay_GVX::s_DisplayQuitBtn("ShowQuitBtn");
const StringID QK_GameModule_Gameplay_GVX::s_HideBackBtn("HideBackBtn");
const StringID QK_GameModule_Gameplay_GVX::s_PopupOpen("PopupOpen");
const StringID QK_GameModule_Gameplay_GVX::s_PopupClose("PopupClose");

namespace
{
using GVX = QK_GameModule_Gameplay_GVX;
constexpr QK_GameModule::EGMFlowConnectionType kOneWay = QK_GameModule::EGMFlowConnection_OneWay;
} // namespace

// Each row holds source, target, type, the name leading forward and the name leading back. Every
// row names a way back, but setupNodesFlow adds it to the target for a two-way row only, which is
// Song to Transition: "transition" goes forward and "song" returns. Names such as "background"
// recur under different sources, but no source uses one twice, so a source and a name together
// pick one target.
const QK_GameModule_Gameplay_GVX::Connection QK_GameModule_Gameplay_GVX::s_connections[CONNECTION_COUNT] = {
    {GVX::ENode_Loading, GVX::ENode_Song, kOneWay, "song", "previous"},
    {GVX::ENode_Loading, GVX::ENode_Transition, kOneWay, "transition", "previous"},
    {GVX::ENode_Loading, GVX::ENode_MainLayer, kOneWay, "next", "previous"},
    {GVX::ENode_Loading, GVX::ENode_Interlude, kOneWay, "interlude", "previous"},
    {GVX::ENode_Deconnection, GVX::ENode_Quit, kOneWay, "quit", "previous"},
    {GVX::ENode_Acceptation, GVX::ENode_Loading, kOneWay, "next", "previous"},
    {GVX::ENode_Song, GVX::ENode_Transition, QK_GameModule::EGMFlowConnection_TwoWays, "transition", "song"},
    {GVX::ENode_MainLayer, GVX::ENode_Informations, kOneWay, "informations", "previous"},
    {GVX::ENode_Informations, GVX::ENode_Home, kOneWay, "home", "previous"},
    {GVX::ENode_MainLayer, GVX::ENode_Interlude, kOneWay, "interlude", "previous"},
    {GVX::ENode_Home, GVX::ENode_WaitingScreen, kOneWay, "waiting", "previous"},
    {GVX::ENode_Ingame, GVX::ENode_Background, kOneWay, "background", "previous"},
    {GVX::ENode_Ingame, GVX::ENode_Interlude, kOneWay, "next", "previous"},
    {GVX::ENode_Ingame, GVX::ENode_HUD, kOneWay, "hud", "previous"},
    {GVX::ENode_Ingame, GVX::ENode_LiveGroup, kOneWay, "livegroup", "previous"},
    {GVX::ENode_Interlude, GVX::ENode_LiveGroup, kOneWay, "livegroup", "previous"},
    {GVX::ENode_Interlude, GVX::ENode_Background, kOneWay, "background", "previous"},
    {GVX::ENode_Interlude, GVX::ENode_Ingame, kOneWay, "game", "previous"},
    {GVX::ENode_LiveGroup, GVX::ENode_MainLayer, kOneWay, "backtohome", "previous"},
    {GVX::ENode_LiveGroup, GVX::ENode_Background, kOneWay, "background", "previous"},
    {GVX::ENode_Interlude, GVX::ENode_ThemeResult, kOneWay, "themeresult", "previous"},
    {GVX::ENode_Interlude, GVX::ENode_CoachResult, kOneWay, "coachresult", "previous"},
    {GVX::ENode_Interlude, GVX::ENode_WaitingRecap, kOneWay, "waitingrecap", "previous"},
    {GVX::ENode_Interlude, GVX::ENode_RecapWorld, kOneWay, "recapworld", "previous"},
    {GVX::ENode_Interlude, GVX::ENode_ThemeSelection, kOneWay, "themeselection", "previous"},
    {GVX::ENode_Interlude, GVX::ENode_CoachSelection, kOneWay, "coachselection", "previous"},
    {GVX::ENode_Interlude, GVX::ENode_SongVote, kOneWay, "vote", "previous"},
    {GVX::ENode_Interlude, GVX::ENode_SongPrez, kOneWay, "songprez", "previous"},
    {GVX::ENode_SongPrez, GVX::ENode_HUD, kOneWay, "hud", "previous"},
};

// Indexed by startup config: 0 enters on Loading, 1 on Acceptation and 2 on Transition. A new
// config needs its entry node here.
const u32 QK_GameModule_Gameplay_GVX::s_startupNodes[STARTUP_CONFIG_COUNT] = {ENode_Loading, ENode_Acceptation,
                                                                                ENode_Transition};

QK_GameModule_Gameplay_GVX::QK_GameModule_Gameplay_GVX()
{
    // The record goes with the save as long as the save is not prepared yet
    // (the module manager builds its modules before that).
    if (QK_SaveManager* saves = QK_SaveManager::getptr())
        saves->registerSavableObject(GetClassCRCStatic(), this);
}

// After a normal terminate both flags are already down and these calls do nothing; they matter
// when the module is destroyed while still listening.
QK_GameModule_Gameplay_GVX::~QK_GameModule_Gameplay_GVX()
{
    registerEvents(false);
    registerUIEvents(false);
}

// Builds the graph in a fixed order: the slots, the nodes, the links between them, then the
// startup configs that refer to the nodes. The links find their ends through getFlowNode, so a
// node set after the table is walked would miss its named connections.
void QK_GameModule_Gameplay_GVX::setupNodesFlow()
{
    initFlowNodes(ENode_Count);
    setFlowNode(ENode_Loading, makeScreenFlowNode<QK_GS_GVX_Loading>("GVX_Loading", this));
    setFlowNode(ENode_Acceptation, makeScreenFlowNode<QK_GS_GVX_Acceptation>("GVX_Acceptation", this));
    setFlowNode(ENode_Song, makeScreenFlowNode<QK_GS_GVX_Song>("GVX_Song", this));
    setFlowNode(ENode_Transition, makeScreenFlowNode<QK_GS_GVX_Transition>("GVX_Transition", this));
    setFlowNode(ENode_Home, makeScreenFlowNode<QK_GS_GVX_Home>("GVX_Home", this));
    setFlowNode(ENode_WaitingScreen, makeScreenFlowNode<QK_GS_GVX_WaitingScreen>("GVX_WaitingScreen", this));
    setFlowNode(ENode_Informations, makeScreenFlowNode<QK_GS_GVX_Informations>("GVX_InformationsScreen", this));
    setFlowNode(ENode_MainLayer, makeScreenFlowNode<QK_GS_GVX_MainLayer>("GVX_MainLayer", this));
    setFlowNode(ENode_SongPrez, makeScreenFlowNode<QK_GS_GVX_SongPrez>("GVX_SongPrez", this));
    setFlowNode(ENode_Ingame, makeScreenFlowNode<QK_GS_GVX_Ingame>("GVX_Ingame", this));
    // The HUD is the module manager's, shared by every module.
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        if (QK_GameScreen* hud = modules->getCommonScreen(QK_GameModulesManager::ECommonGameScreen_HUD))
        {
            // This node wraps a screen that already exists instead of making its own. Without the
            // manager or its HUD screen no node is set here, which is why later code tests
            // getFlowNode(ENode_HUD) before using it.
            auto* node = new (MemoryId::mId_UI) QK_GM_FlowNodeScreen("GVX_HUD", this, hud);
            // The HUD is not prepared along with its neighbours. Whoever prepares it has to reckon
            // with activate, which drops a preparation still pending when the module is switched
            // off.
            node->setAutoPrepare(0);
            setFlowNode(ENode_HUD, node);
        }
    setFlowNode(ENode_LiveGroup, makeScreenFlowNode<QK_GS_GVX_LiveGroup>("GVX_LiveGroup", this));
    setFlowNode(ENode_Interlude, makeScreenFlowNode<QK_GS_GVX_Interlude>("GVX_Interlude", this));
    setFlowNode(ENode_ThemeResult, makeScreenFlowNode<QK_GS_GVX_ThemeResult>("GVX_ThemeResult", this));
    setFlowNode(ENode_CoachResult, makeScreenFlowNode<QK_GS_GVX_CoachResult>("GVX_CoachResult", this));
    setFlowNode(ENode_WaitingRecap, makeScreenFlowNode<QK_GS_GVX_WaitingRecap>("GVX_WaitingRecap", this));
    setFlowNode(ENode_RecapWorld, makeScreenFlowNode<QK_GS_GVX_RecapWorld>("GVX_RecapWorld", this));
    setFlowNode(ENode_ThemeSelection, makeScreenFlowNode<QK_GS_GVX_ThemeSelection>("GVX_ThemeSelection", this));
    setFlowNode(ENode_CoachSelection, makeScreenFlowNode<QK_GS_GVX_CoachSelection>("GVX_CoachSelection", this));
    setFlowNode(ENode_SongVote, makeScreenFlowNode<QK_GS_GVX_Vote>("GVX_SongVote", this));
    // Quit is a module node, not a screen node: it leads out of this flow to the main menu module.
    // isFlowNodeActive with checkScreen set therefore does not look for a screen on it.
    setFlowNode(ENode_Quit, makeModuleFlowNode("GVX_Quit", this, EGameModule_MainMenu, 1, 1, 1));
    setFlowNode(ENode_Background, makeScreenFlowNode<QK_GS_GVX_Background>("GVX_Background", this));
    setFlowNode(ENode_Deconnection, makeScreenFlowNode<QK_GS_GVX_Deconnection>("GVX_Deconnection", this));
    // The nodes prepared with their neighbours; the others wait to be asked.
    for (u32 node : {ENode_ThemeResult, ENode_CoachResult, ENode_RecapWorld, ENode_ThemeSelection,
                     ENode_CoachSelection, ENode_SongVote})
        if (QK_GM_FlowNode* flowNode = getFlowNode(node))
            flowNode->setAutoPrepare(0);
    // Both steps are needed for each row: the node learns the connection's name, then the flow
    // joins the two ends. The row from Loading to Song gives Loading the name "song" and Song
    // nothing; the two-way row gives Song "transition" and Transition "song".
    for (const Connection& c : s_connections)
    {
        // The nodes carry the names the table joins them by.
        if (QK_GM_FlowNode* from = getFlowNode(c.m_from))
            from->addConnection(StringID(c.m_name));
        if (QK_GM_FlowNode* to = getFlowNode(c.m_to); to && c.m_type == EGMFlowConnection_TwoWays)
            to->addConnection(StringID(c.m_back));
        connectFlowNodes(c.m_from, c.m_to, c.m_type, c.m_name, c.m_back);
    }
    // Each config starts three nodes together: its own entry node from s_startupNodes, plus
    // Background and Deconnection. Those two have to run whichever way the floor is entered, so
    // they are added here and not in the table.
    for (u32 config = 0; config < STARTUP_CONFIG_COUNT; ++config)
    {
        QK_GameModuleStartupConfig& startup = getStartupConfig(s32(config));
        startup.addActiveNodeAtstart(s_startupNodes[config]);
        startup.addActiveNodeAtstart(ENode_Background);
        startup.addActiveNodeAtstart(ENode_Deconnection);
    }
    // Config 0 is the initial choice, so the flow begins on Loading as long as no other config is
    // applied.
    applyStartupConfig(0);
}

// Binds or unbinds the module's own event classes on the module manager. The call can be repeated:
// prepare, unprepare, terminate and the destructor all use it without having to know the present
// state.
void QK_GameModule_Gameplay_GVX::registerEvents(bool on)
{
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    // The flag is compared as 0 or 1 with the wanted state, so a second call with the same value
    // neither binds a class twice nor removes it twice. Without a manager the flag keeps its
    // value, as nothing was bound or released.
    if (!modules || m_eventsRegistered == (on ? 1 : 0))
        return;
    // One list serves both directions, so a class added here is also released. onEvent acts on
    // four of them itself, JoinSessionStart, LeaveSessionStart, EndSong and QuitGVX, and hands
    // every event on to the base module.
    const u32 classes[] = {QK_GameModuleEvent_GVX_StartSong::GetClassCRCStatic(),
                           QK_GameModuleEvent_GVX_EndSong::GetClassCRCStatic(),
                           QK_GameModuleEvent_GVX_LeaveSessionStart::GetClassCRCStatic(),
                           QK_GameModuleEvent_GVX_LeaveSessionEnd::GetClassCRCStatic(),
                           QK_GameModuleEvent_GVX_NotifyCommunityStats::GetClassCRCStatic(),
                           QK_GameModuleEvent_GVX_NotifyCrewScores::GetClassCRCStatic(),
                           QK_GameModuleEvent_GVX_NotifyTopPlayers::GetClassCRCStatic(),
                           QK_GameModuleEvent_GVX_PlaySongPreview::GetClassCRCStatic(),
                           QK_GameModuleEvent_GVX_Background::GetClassCRCStatic(),
                           QK_GameModuleEvent_GVX_JoinSessionStart::GetClassCRCStatic(),
                           QK_GameModuleEvent_GVX_ReachSessionRecap::GetClassCRCStatic(),
                           QK_GameModuleEvent_GVX_QuitGVX::GetClassCRCStatic(),
                           QK_GameModuleEvent_GVX_CloseLiveGroup::GetClassCRCStatic(),
                           QK_UIArrowSelected::GetClassCRCStatic(),
                           QK_AvatarPlayAnimationEvent::GetClassCRCStatic(),
                           QK_GameModuleEvent_GVX_PlayWorldMapTape::GetClassCRCStatic(),
                           QK_GameModuleEvent_GVX_BeforeEnterState::GetClassCRCStatic(),
                           QK_GameModuleEvent_GVX_AfterLeaveState::GetClassCRCStatic(),
                           QK_GameModuleEvent_GVX_PlayOutsideTheClub::GetClassCRCStatic(),
                           QK_EventScoreUpdate::GetClassCRCStatic(),
                           QK_EventMoveFeedback::GetClassCRCStatic()};
    for (u32 eventClass : classes)
        bindEvent(modules, eventClass, this, on);
    m_eventsRegistered = on ? 1 : 0;
}

// Has its own flag because the UI events live longer than the module events: from init to
// terminate, while the others last from prepare to unprepare.
void QK_GameModule_Gameplay_GVX::registerUIEvents(bool on)
{
    if (m_uiEventsRegistered == (on ? 1 : 0))
        return;
    bindEvent(QK_GameModulesManager::getptr(), QK_UIEventBase::GetClassCRCStatic(), this, on);
    m_uiEventsRegistered = on ? 1 : 0;
}

// A third group with its own flag, switched apart from the other two. terminate turns it off, so
// it can't outlast the module's run if a screen leaves it on.
void QK_GameModule_Gameplay_GVX::registerCoachEvents(bool on)
{
    const u32 classes[] = {QK_UICoachSelected::GetClassCRCStatic(), QK_UIEventLobbyPlayer::GetClassCRCStatic(),
                           QK_UIEventRefreshDancercard::GetClassCRCStatic()};
    // The 3 is the length of the list above; the two have to change together, or a class is left
    // out or read past the end.
    listenToManagerEvents(classes, 3, on, m_coachEventsRegistered);
}

void QK_GameModule_Gameplay_GVX::init()
{
    // The pages register with their screens through UI events as soon as
    // their scenes load, which starts here.
    registerUIEvents(true);
    QK_GameModule::init();
}

// The base module is prepared before this class starts listening, so an event can't reach onEvent
// while the base part is still unprepared. The back target is reset to "home" at each preparation.
void QK_GameModule_Gameplay_GVX::prepare(int config)
{
    QK_GameModule::prepare(config);
    setBackToHomeTarget(ENode_Home);
    registerEvents(true);
}

// Takes off only the module events. The UI listener stays, because the pages may still register
// with their screens until terminate.
void QK_GameModule_Gameplay_GVX::unprepare()
{
    QK_GameModule::unprepare();
    registerEvents(false);
}

// All three groups of listeners are released before the base module ends, so no event is delivered
// to a module that is half taken down. Groups that are already off are skipped through their
// flags.
void QK_GameModule_Gameplay_GVX::terminate()
{
    registerEvents(false);
    registerUIEvents(false);
    registerCoachEvents(false);
    QK_GameModule::terminate();
}

// Switches the module's effects on the rest of the game. On entry it reports to tracking, names
// itself the current gameplay module, disables the home button and resets the session state; on
// leaving it undoes or clears what must not carry over to the next module or the next visit.
void QK_GameModule_Gameplay_GVX::activate(int on)
{
    QK_GameModule::activate(on);
    // The cast gives null when the running adapter is of another class, and the home button calls
    // are then skipped.
    SystemAdapter_WII* system = dynamic_cast<SystemAdapter_WII*>(Singletons::get()->m_SystemAdapter);
    QK_TrackingManager* tracking = QK_TrackingManager::getptr();
    if (on)
    {
        if (tracking)
            tracking->processGVXEnter();
        if (QK_GameManager* game = QK_GameManager::getptr())
            game->setCurrentGameplayModule(EGameModule_GP_Gavelox);
        if (system)
            system->disableHomeButton();
        // A visit begins with no world map actor and outside both the live group and the
        // interlude, so nothing from an earlier visit is mistaken for the present one.
        m_backgroundWorldMap = ActorRef();
        m_isInLiveGroup = 0;
        m_isInInterlude = 0;
        return;
    }
    // Requests to quit are dropped on leaving. A flag or connection name left over would otherwise
    // still be set when the floor is entered again.
    m_wantQuit = false;
    m_wantBailOut = false;
    m_quitConnection.clear();
    if (tracking)
        tracking->processGVXLeave();
    if (system)
        system->enableHomeButton();
    // Ends the bus mix by name so that it doesn't go on colouring the sound of the next module.
    if (SoundManager* sound = SoundManager::getptr())
        sound->stopBusMix(StringID("GVX_OutsideTheClub"));
    if (QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance)
    {
        // The flags and coach pictures belong to the floor's screens, so their caches are emptied
        // once the module is left.
        assets->clearCache(MenuAssetType_Flag);
        assets->clearCache(MenuAssetType_Coaches);
    }
    // Only a HUD that is being prepared, or is ready but not shown, is taken back. In any other
    // status the node is left alone, since the screen is shared with the other modules.
    if (QK_GM_FlowNode* hud = getFlowNode(ENode_HUD))
        if (hud->getStatus() == EFlowNodeStatus_Prepare || hud->getStatus() == EFlowNodeStatus_PrepareReady)
            hud->unprepare(0);
}

// Answers one of two questions. Without checkScreen it is whether the flow node has the active
// status; with it, whether the node's screen itself reports active, whatever the node's status. An
// unset node gives false in both cases.
bool QK_GameModule_Gameplay_GVX::isFlowNodeActive(u32 node, bool checkScreen) const
{
    const QK_GM_FlowNode* flowNode = getFlowNode(node);
    if (!flowNode)
        return false;
    if (!checkScreen)
        return flowNode->getStatus() == EFlowNodeStatus_Active;
    // The cast fails for a node that carries no screen, such as Quit, and the answer is then
    // false.
    const auto* screenNode = DynamicCast<QK_GM_FlowNodeScreen>(flowNode);
    return screenNode && screenNode->m_screen && screenNode->m_screen->isActive();
}

// Only the first player's action counts; the same action from another player gives false.
// checkInputsForBack follows the same rule.
bool QK_GameModule_Gameplay_GVX::checkInputsForLiveGroup(u32 player, u32 action) const
{
    return player == PLAYER_0 && action == LIVE_GROUP_ACTION_ID;
}

bool QK_GameModule_Gameplay_GVX::checkInputsForBack(u32 player, u32 action) const
{
    return player == PLAYER_0 && action == BACK_ACTION_ID;
}

// Home is the one node accepted. Any other value leaves the present target as it is, so a caller
// gets no sign that its request was ignored.
void QK_GameModule_Gameplay_GVX::setBackToHomeTarget(u32 node)
{
    if (node == ENode_Home)
        m_backToHomeTarget = String8("home");
}

// Switching the wish on with a null connection keeps the name set earlier, and switching it off
// keeps it too. The name is cleared when the module is deactivated, so m_wantQuit has to be read
// first to know whether the name still counts.
void QK_GameModule_Gameplay_GVX::setWantQuit(bool on, const char* connection)
{
    m_wantQuit = on;
    if (on && connection)
        m_quitConnection = String8(connection);
}

// Saves only when something such as AddMojo has marked data as changed. Calls can therefore be
// frequent: after one save, the next does nothing until the mark is set again.
void QK_GameModule_Gameplay_GVX::requestSave()
{
    if (!m_hasDataToSave)
        return;
    if (QK_SaveManager* saves = QK_SaveManager::getptr())
        saves->save();
    m_hasDataToSave = 0;
}

// Fills the banner's two labels from the playlist: the song on one, the theme on the other.
// Without a playlist, or without a widget group on the actor, the labels keep their text.
void QK_GameModule_Gameplay_GVX::displayBannerSong(const ActorRef& banner)
{
    const QK_Playlist* playlist = QK_Playlist::getptr();
    Actor* actor = banner.getActor();
    QK_UIWidgetGroup* widget = actor ? actor->GetComponent<QK_UIWidgetGroup>() : nullptr;
    if (!playlist || !playlist->hasPlaylist() || !widget)
        return;
    const String8 songLabel("BannerSong_SongName");
    const String8 themeLabel("BannerSong_Theme");
    const f64 now = QK_Playlist::getLocalTime();
    // The start belongs to the song and the end does not. With a song from 100 to 340, the time
    // 100 counts as playing and 340 as a break.
    const bool playing = now >= playlist->getCurrentSongStartTime() && now < playlist->getCurrentSongEndTime();
    if (!playing)
    {
        // During a break the theme label is cleared as well, or the last song's theme would stay
        // beside the break text.
        widget->updateLocalisedLabel(songLabel, LocalisationId(QK_Playlist::LOCID_BREAKTIME));
        widget->clearLabel(themeLabel);
        return;
    }
    const QK_SongDatabase* songs = QK_SongDatabase::getptr();
    const QK_SongDatabaseEntry* entry =
        songs ? songs->getSongEntry(playlist->getCurrentSongName(), SongGameMode_Max, SongVersion_Any, -1) : nullptr;
    // The text is replaced only when the database knows the song and has its description. snprintf
    // limits title and artist to 255 bytes plus the terminator.
    if (const QK_SongDescTemplate* desc = entry ? entry->getDescriptor() : nullptr)
    {
        char text[256];
        std::snprintf(text, sizeof(text), "%s - %s", desc->m_title.cStr(), desc->m_artist.cStr());
        widget->updateLabel(songLabel, String8(text));
    }
    // Only a community theme has two choices to set against each other; for other themes the label
    // is emptied so that an earlier pair doesn't remain.
    if (playlist->getCurrentThemeType() != EPlaylistThemeType_CommunitySelection)
    {
        widget->clearLabel(themeLabel);
        return;
    }
    const LocalisationManager* texts = LocalisationManager::getptr();
    // Without the localisation manager the middle word is empty and the two choices are still
    // shown, parted by two spaces.
    const String8 versus = texts ? texts->getText(LocalisationId(9529), nullptr) : String8();
    char text[256];
    std::snprintf(text, sizeof(text), "%s %s %s", playlist->getCurrentThemeFirstChoice().cStr(), versus.cStr(),
                  playlist->getCurrentThemeSecondChoice().cStr());
    widget->updateLabel(themeLabel, String8(text));
}

// Fetches the module through the manager and checks its class. No test is made here of whether it
// is active, so a caller that needs this has to ask separately.
QK_GameModule_Gameplay_GVX* QK_GameModule_Gameplay_GVX::getRunning()
{
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    QK_GameModule* module = modules ? modules->getGameModule(EGameModule_GP_Gavelox) : nullptr;
    return module ? DynamicCast<QK_GameModule_Gameplay_GVX>(module) : nullptr;
}

// Swaps one flag request for another. The previous asset is released first, even when no new one
// can be requested, so the caller has to replace its pointer with the result, null included, and
// must not use the old one again.
QK_MenuAsset* QK_GameModule_Gameplay_GVX::loadFlagAsset(u32 countryId, QK_MenuAsset* previous,
                                                         IMenuAssetsClient* client)
{
    unloadFlagAsset(previous, client);
    QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance;
    if (!assets)
        return nullptr;
    const String8& code = QK_UIPage_Country_Choice::getCountryCode(countryId);
    // Only the country table's own codes ever name a picture.
    if (!QK_UIPage_Country_Choice::isFlagCode(code))
        return nullptr;
    // The patcher puts the country code in place of <country_code> in the flag path, so one path
    // pattern serves every country that has a flag.
    String8Patcher patcher;
    patcher.addPatch(String8("<country_code>"), code);
    return assets->requestMenuAsset(assets->getAssetPath(MenuAssetType_Flag, "flag", patcher), MenuAssetType_Flag,
                                    client);
}

// Accepts a null asset, so a caller can release a flag it never obtained without testing for it
// first. The client passed should be the one that made the request.
void QK_GameModule_Gameplay_GVX::unloadFlagAsset(QK_MenuAsset* asset, IMenuAssetsClient* client)
{
    if (QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance; assets && asset)
        assets->releaseMenuAsset(asset, client);
}

// Puts a loaded flag on the widget's element. It gives false while the asset isn't ready, when the
// element is missing or when patching fails, so true means that the picture was placed.
bool QK_GameModule_Gameplay_GVX::notifyFlagAssetLoaded(const QK_MenuAsset* asset, QK_UIWidgetGroup* widget,
                                                      const String8& elementFlag)
{
    if (!asset || !widget || asset->getStatus() != MenuAssetStatus_Ready)
        return false;
    Actor* element = widget->getElementByFlag(elementFlag);
    return element && asset->patchActor(element, MenuAssetLayer_None);
}

// Updates the party's state first and then lets the base module handle the same event, so anything
// the base triggers already sees the new counters. A null event skips the first part only.
void QK_GameModule_Gameplay_GVX::onEvent(Event* event)
{
    if (event)
    {
        // While this flag is up AddMojo grants nothing.
        if (DynamicCast<QK_GameModuleEvent_GVX_JoinSessionStart>(event))
            m_joiningParty = 1;
        else if (DynamicCast<QK_GameModuleEvent_GVX_LeaveSessionStart>(event))
        {
            // Leaving ends the player's side and stamps the party's end, which is what lets
            // onSaving count the party towards the records.
            resetOnlineCommunity();
            closePartyStats();
        }
        else if (DynamicCast<QK_GameModuleEvent_GVX_EndSong>(event))
            ++m_currentPartyStats.m_mapsCount;
        else if (const auto* quit = DynamicCast<QK_GameModuleEvent_GVX_QuitGVX>(event))
        {
            // Quitting from Home discards the current party, while a lost connection closes it so
            // that it still counts. Quitting from Load does neither.
            if (quit->m_fromState == eQuitGVX_From_Home)
                clearPartyStats();
            else if (quit->m_fromState == eQuitGVX_From_Deco)
                closePartyStats();
        }
    }
    QK_GameModule::onEvent(event);
}

// Chooses the side the player's score counts for and ties it to a song. The value -1 asks for an
// automatic choice; 0 to 3 name a side, and anything else is stored as unknown.
void QK_GameModule_Gameplay_GVX::setOnlineCommunity(s32 id, const String8& songName)
{
    if (id == -1)
    {
        const QK_Playlist* playlist = QK_Playlist::getptr();
        // For a coach theme the automatic choice is side 0. Otherwise the lowest bit of a random
        // number picks 0 or 1, so a draw of 6 gives 0 and a draw of 7 gives 1.
        if (playlist && playlist->getCurrentThemeType() == EPlaylistThemeType_CoachSelection)
            id = 0;
        else
            id = s32(Seeder::getSharedSeeder().GetU32() & 1u);
    }
    // A valid side stays fixed for the whole song. A repeated call with the same song name changes
    // nothing, so the player can't switch sides halfway, whether by a new draw or by an explicit
    // id.
    if (isOnlineCommunityValid() && m_communitySongName == songName)
        return;
    m_communityId = id >= 0 && id <= 3 ? EPlaylistCommunity(id) : EPlaylistCommunity_Unknown;
    m_communitySongName = songName;
}

// Sends the score to the playlist together with the player's side. The side has to be settled
// before the send because it travels with the score.
void QK_GameModule_Gameplay_GVX::updateOnlinePlayerScore(u32 score, u32 second, u32 rankRequest, u32 lastMove)
{
    QK_Playlist* playlist = QK_Playlist::getptr();
    if (!playlist)
        return;
    // In a coach theme the side is the coach being danced. If none is set yet it is taken from the
    // first player's coach; with coach 2, the score goes to community 2. A negative coach leaves
    // the side unknown.
    if (!isOnlineCommunityValid() && playlist->getCurrentThemeType() == EPlaylistThemeType_CoachSelection)
    {
        const QK_GameManager* game = QK_GameManager::getptr();
        const s32 coach = game ? s32(game->getCoachId(PLAYER_0)) : -1;
        if (coach >= 0)
            setOnlineCommunity(coach, playlist->getCurrentSongName());
    }
    playlist->setCurrentSongScore(score, second, u32(m_communityId), rankRequest, lastMove);
}

// Clears the name along with the side, so the next call to setOnlineCommunity makes a fresh choice
// even for the same song.
void QK_GameModule_Gameplay_GVX::resetOnlineCommunity()
{
    m_communityId = EPlaylistCommunity_Unknown;
    m_communitySongName.clear();
}

bool QK_GameModule_Gameplay_GVX::canGetCommunityScore() const
{
    const QK_Playlist* playlist = QK_Playlist::getptr();
    return playlist && playlist->canGetCommunityScore();
}

// Without a playlist this gives 0, the same as a real score of zero. canGetCommunityScore tells
// whether scores can be had at all.
s32 QK_GameModule_Gameplay_GVX::getCommunityScore(u32 community) const
{
    const QK_Playlist* playlist = QK_Playlist::getptr();
    return playlist ? playlist->getCommunityScore(community) : 0;
}

bool QK_GameModule_Gameplay_GVX::canGetTopPlayer() const
{
    const QK_Playlist* playlist = QK_Playlist::getptr();
    return playlist && playlist->canGetTopPlayers();
}

// Grants mojo, shows its widget and marks the data for the next requestSave. The grant itself goes
// through the mojo manager; the widget is only its display, and either may be absent.
void QK_GameModule_Gameplay_GVX::AddMojo(u32 type, u32 amount)
{
    if (m_joiningParty)
        return;
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    if (QK_UIWidgetGroupMenu_Mojo* widget = modules ? modules->getMojoWidget() : nullptr)
        widget->show(1, 0);
    if (QK_MojoManager* mojo = QK_MojoManager::getptr())
    {
        // The largest u32 value is not an amount but a request for the special bonus of this type.
        // Other amounts go to the first player.
        if (amount == ~u32(0))
            mojo->addMojoSpecialBonus(EMojoGainType(type));
        else
            mojo->addMojo(amount, EMojoGainType(type), PLAYER_0);
    }
    // Runs after the grant so that the amount shown includes it.
    if (modules)
        modules->setCurrentMojoAmount();
    setDataToSave();
}

// Finds the leading side of the current vote or coach theme. For other themes the count stays 0
// and the result is unknown.
EPlaylistCommunity QK_GameModule_Gameplay_GVX::getWinningCommunity() const
{
    const QK_Playlist* playlist = QK_Playlist::getptr();
    if (!playlist)
        return EPlaylistCommunity_Unknown;
    u32 count = 0;
    // A community vote has two sides; a coach theme has as many as the song has coaches, and the
    // loop below stops at four.
    if (playlist->getCurrentThemeType() == EPlaylistThemeType_CommunitySelection)
        count = 2;
    else if (playlist->getCurrentThemeType() == EPlaylistThemeType_CoachSelection)
        count = playlist->getCurrentSongCoachCount();
    EPlaylistCommunity best = EPlaylistCommunity_Unknown;
    s32 bestScore = -1;
    for (u32 c = 0; c < count && c < 4; ++c)
    {
        const s32 score = playlist->getCommunityScore(c);
        // The strict comparison lets the lower index keep a tie: scores of 40, 75 and 75 give side
        // 1. Negative scores are passed over, while 0 can win because the search starts from -1.
        if (score >= 0 && score > bestScore)
        {
            best = EPlaylistCommunity(c);
            bestScore = score;
        }
    }
    return best;
}

// Starts a new party with empty counters and the present time. The clearing has to come first,
// because it also resets the start time and the ready mark.
void QK_GameModule_Gameplay_GVX::initPartyStats()
{
    clearPartyStats();
    m_currentPartyStats.m_startTime = QK_Playlist::getLocalTime();
    m_currentPartyStats.m_ready = 1;
}

// Resets the current party only; the m_saved values are the records and must stay. An end time of
// -1 marks the party as not closed, and onSaving then leaves the records alone.
void QK_GameModule_Gameplay_GVX::clearPartyStats()
{
    GVX_PartyStats& stats = m_currentPartyStats;
    stats.m_startTime = -1.0;
    stats.m_endTime = -1.0;
    stats.m_stars = 0;
    stats.m_levelUp = 0;
    stats.m_mapsCount = 0;
    stats.m_countriesMet.clear();
    stats.m_ready = 0;
}

// Stamps the end without touching the counters, so a recap or a save can still read them.
void QK_GameModule_Gameplay_GVX::closePartyStats() { m_currentPartyStats.m_endTime = QK_Playlist::getLocalTime(); }

// Keeps each country once, so the list's size is the number of different countries met. Adding 5,
// 9 and 5 leaves two entries.
void QK_GameModule_Gameplay_GVX::updatePartyStatsCountriesMet(u32 country)
{
    for (u32 met : m_currentPartyStats.m_countriesMet)
        if (met == country)
            return;
    m_currentPartyStats.m_countriesMet.push_back(country);
}

// Pairs of stars needed and avatar number. The star counts have to stay in rising order, because
// checkAvatarUnlocked stops at the first one that is out of reach.
const QK_GameModule_Gameplay_GVX::AvatarUnlock QK_GameModule_Gameplay_GVX::s_avatarUnlockList[22] = {
    {1, 43},    {20, 62},   {50, 14},   {100, 19},  {150, 45},  {200, 23},  {250, 26},  {300, 27},
    {350, 56},  {400, 1},   {450, 29},  {500, 40},  {550, 47},  {600, 54},  {650, 57},  {700, 66},
    {750, 4},   {800, 11},  {850, 7},   {900, 71},  {950, 32},  {1000, 69}};

// Unlocks every avatar the star count has earned and returns the last one newly unlocked, or all
// ones if there was none. With 120 stars the entries for 1, 20, 50 and 100 are checked and 150
// ends the loop; if only the last of the four was locked, its id is returned.
u64 QK_GameModule_Gameplay_GVX::checkAvatarUnlocked(u32 stars)
{
    u64 last = ~u64(0);
    QK_AvatarDatabase* avatars = QK_AvatarDatabase::s_instance;
    if (!avatars)
        return last;
    for (const AvatarUnlock& unlock : s_avatarUnlockList)
    {
        if (unlock.m_stars > stars)
            break;
        const u64 id = avatars->makeCurrentQKAvatarUniqueID(unlock.m_avatar);
        const QK_AvatarDatabaseEntry* entry = avatars->getAvatarDbEntry(id);
        // Avatars missing from the database or already unlocked are passed over, so a second call
        // with the same stars reports nothing new.
        if (!entry || entry->m_avatarStatus == StatusUnlocked)
            continue;
        avatars->setAvatarStatus(id, StatusUnlocked);
        last = id;
    }
    return last;
}

// Refreshes the record from the playlist and the closed party, then writes it. Without a playlist
// the star counts and song id from the last load or save are written again.
int QK_GameModule_Gameplay_GVX::onSaving(ArchiveMemory* archive)
{
    if (!archive)
        return 0;
    if (const QK_Playlist* playlist = QK_Playlist::getptr(); playlist && playlist->hasPlaylist())
    {
        m_lastNbCurrentStars = playlist->hasUnlockData() ? playlist->getNbStarsNew() : playlist->getNbStarsCurrent();
        m_lastSongIdUnlocked = playlist->getUnlockedSongId();
        if (playlist->hasVantorInfo())
            m_lastNbTotalStars = playlist->vantor_GetNbTotalStars();
    }
    GVX_PartyStats& stats = m_currentPartyStats;
    // Only a closed party can improve the records; one still running has an end time of -1. Each
    // record keeps its own maximum, so the five values may come from different parties.
    if (stats.m_endTime > -1.0)
    {
        stats.m_savedNbCountriesMet = std::max(stats.m_savedNbCountriesMet, u32(stats.m_countriesMet.size()));
        stats.m_savedLevelUp = std::max(stats.m_savedLevelUp, stats.m_levelUp);
        stats.m_savedStars = std::max(stats.m_savedStars, stats.m_stars);
        stats.m_savedNbMaps = std::max(stats.m_savedNbMaps, stats.m_mapsCount);
        // The times are subtracted as f64 and only the difference is narrowed, which keeps seconds
        // that a large clock value would lose in f32. A party from 1000 to 1600 gives 600.
        stats.m_savedDuration = std::max(stats.m_savedDuration, f32(stats.m_endTime - stats.m_startTime));
    }
    // The order and types written here have to match what onLoading reads. A change to the layout
    // needs a higher SAVE_VERSION and a matching test there.
    u32 version = SAVE_VERSION;
    archive->serialize(version);
    archive->serialize(m_playerKnowsNavigation);
    archive->serialize(m_playerKnowsWorldMap);
    archive->serialize(m_playerKnowsGVX);
    archive->serialize(m_lastNbCurrentStars);
    archive->serialize(m_lastNbTotalStars);
    archive->serialize(m_lastSongIdUnlocked);
    archive->serialize(stats.m_savedNbCountriesMet);
    archive->serialize(stats.m_savedLevelUp);
    archive->serialize(stats.m_savedStars);
    archive->serialize(stats.m_savedDuration);
    archive->serialize(stats.m_savedNbMaps);
    return archive->hasError() ? 0 : 1;
}

// Reads a record of any version from 1 to SAVE_VERSION and returns 1 only if all of it was read. A
// failure returns 0 and leaves the module's values as they were.
int QK_GameModule_Gameplay_GVX::onLoading(ArchiveMemory* archive)
{
    if (!archive)
        return 0;
    u32 version = 0;
    archive->serialize(version);
    if (archive->hasError() || version < 1 || version > SAVE_VERSION)
        return 0;
    // Read aside: the module changes only once the whole record is in.
    int navigation = m_playerKnowsNavigation, worldMap = m_playerKnowsWorldMap, knowsGVX = m_playerKnowsGVX;
    // Fields that older versions lack start from the module's present values, so a short record
    // leaves them unchanged. The fields present in every version can start from zero, since they
    // are always overwritten before use.
    u64 current = m_lastNbCurrentStars, total = 0, unlocked = 0;
    u32 countries = 0, levelUps = 0, stars = 0, maps = 0;
    f32 duration = 0.0f;
    // The newest fields stand at the front, so the tests run from version 4 down. A version 2
    // record skips both navigation flags and knowsGVX, then reads the current stars and the common
    // part.
    if (version >= 4)
    {
        archive->serialize(navigation);
        archive->serialize(worldMap);
    }
    if (version >= 3)
        archive->serialize(knowsGVX);
    if (version >= 2)
        archive->serialize(current);
    archive->serialize(total);
    archive->serialize(unlocked);
    archive->serialize(countries);
    archive->serialize(levelUps);
    archive->serialize(stars);
    archive->serialize(duration);
    archive->serialize(maps);
    // One test covers all the reads above, because nothing has been copied to the module yet.
    if (archive->hasError())
        return 0;
    m_playerKnowsNavigation = navigation;
    m_playerKnowsWorldMap = worldMap;
    m_playerKnowsGVX = knowsGVX;
    m_lastNbCurrentStars = current;
    m_lastNbTotalStars = total;
    m_lastSongIdUnlocked = unlocked;
    // Only the records are restored. The current party's counters and times are not part of the
    // saved data and keep their values.
    GVX_PartyStats& saved = m_currentPartyStats;
    saved.m_savedNbCountriesMet = countries;
    saved.m_savedLevelUp = levelUps;
    saved.m_savedStars = stars;
    saved.m_savedDuration = duration;
    saved.m_savedNbMaps = maps;
    return 1;
}

} // namespace QAN
