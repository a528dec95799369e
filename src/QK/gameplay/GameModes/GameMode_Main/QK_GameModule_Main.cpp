/*
 * Builds the graph of the main menus and passes UI events on to the module. setupNodesFlow first
 * fills the node slots, then links them from s_connections, then records which nodes each startup
 * configuration activates. Events are registered in init and removed in the destructor through one
 * shared loop. The parental branch runs from the keyboard to a choice node, which reads the
 * pending destination from the modules manager and leaves by the connection of that name.
 */
#include "QK/gameplay/GameModes/GameMode_Main/QK_GameModule_Main.h"

#include "QK/gameplay/Events/QK_ShopManagerNotificationEvent.h"
#include "QK/gameplay/Events/QK_TriggerCVFBuildCover.h"
#include "QK/gameplay/Events/QK_TriggerVortaReward.h"
#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIEventShopProductSelected.h"
#include "QK/gameplay/Events/QK_UIMenuChoiceEvents.h"
#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_Coverflow.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_Credits.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_Extra.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_Leaderboard.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_PreLobby.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_Shop_Archives.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_Shop_Archives_Action.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_Shop_Archives_Status.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_Start.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeModule.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Lobby.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeGPModule.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/GameModes/GameModules/QK_GameScreenMaker.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GameModule_Main, mId_Serialization)

// The menus' events the screens receive through the module, in the order
// the module listens to them.
u32 QK_GameModule_Main::getListenedEventClass(u32 index)
{
    // The cases must cover 0 to EVENT_COUNT - 1. A class added here without raising the count
    // would never be registered, and a raised count without a new case would register class 0.
    switch (index)
    {
    case 0: return QK_ShopManagerNotificationEvent::GetClassCRCStatic();
    case 1: return QK_UIEventBase::GetClassCRCStatic();
    case 2: return QK_UIEventWidgetValidated::GetClassCRCStatic();
    case 3: return QK_UIEventCoverSelected::GetClassCRCStatic();
    case 4: return QK_UIArrowSelected::GetClassCRCStatic();
    case 5: return QK_UICoachSelected::GetClassCRCStatic();
    case 6: return QK_UIEventThumbnailSelected::GetClassCRCStatic();
    case 7: return QK_UIEventAlbumSelected::GetClassCRCStatic();
    case 8: return QK_UIEventLobbyPlayer::GetClassCRCStatic();
    case 9: return QK_UIEventShopProductSelected::GetClassCRCStatic();
    case 10: return QK_UIEventBattleCoach1stRound::GetClassCRCStatic();
    case 11: return QK_TriggerCVFBuildCover::GetClassCRCStatic();
    case 12: return QK_TriggerVortaReward::GetClassCRCStatic();
    default: return 0;
    }
}

namespace QK_GameModule_MainImpl
{

// Makes the screen and wraps it in a flow node in one go, so each screen class named in
// setupNodesFlow gets its own instance.
template <typename Screen>
QK_GM_FlowNode* screenNode(const char* name, QK_GameModule* owner)
{
    return new (MemoryId::mId_GameplayMisc) QK_GM_FlowNodeScreen(name, owner, makeGameScreen<Screen>());
}

// Makes a node that jumps into another module. config and apply go to the node unchanged, while
// autoPrepare needs a call of its own after construction.
QK_GM_FlowNode* moduleNode(const char* name, QK_GameModule* owner, EGameModule module, int config, int apply,
                           int autoPrepare)
{
    auto* node = new (MemoryId::mId_GameplayMisc) QK_GM_FlowNodeModule(name, owner, module, config, apply);
    node->setAutoPrepare(autoPrepare);
    return node;
}

} // namespace QK_GameModule_MainImpl

QK_GameModule_Main::~QK_GameModule_Main()
{
    // The manager was given this object's raw pointer for each class, so it has to be withdrawn
    // before the module goes away.
    registerEvents(false);
}

void QK_GameModule_Main::registerEvents(bool on)
{
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    // With no manager there is nothing to register with or to withdraw from, so start-up and
    // shutdown both pass through quietly.
    if (!modules)
        return;
    // One loop serves both directions, so whatever was registered is exactly what gets
    // unregistered.
    for (u32 i = 0; i < QK_GameModule_Main::EVENT_COUNT; ++i)
    {
        if (on)
            modules->registerEvent(getListenedEventClass(i), this);
        else
            modules->unregisterEvent(getListenedEventClass(i), this);
    }
}

void QK_GameModule_Main::init()
{
    QK_GameModule::init();
    registerEvents(true);
}

// Each row gives the source, the target, the name of the way there and the name of the way back; a
// null last name means there is none. For example the lobby is entered from the song selection by
// "lobby" and returns by "lobby2cvf", but from the pre-lobby it returns by "previous". The status
// page goes by "previous" to the archive itself, passing over the action page.
const QK_GameModule_Main::Connection QK_GameModule_Main::s_connections[CONNECTION_COUNT] = {
    {ENode_Start, ENode_Coverflow, "next", nullptr},
    {ENode_Coverflow, ENode_PreLobby, "prelobby", "previous"},
    {ENode_Coverflow, ENode_Lobby, "lobby", "lobby2cvf"},
    {ENode_Coverflow, ENode_ToDancercard, "dancercard", nullptr},
    {ENode_Coverflow, ENode_ToGvx, "gvx", nullptr},
    {ENode_Coverflow, ENode_ParentalKeyboard, "parentalControl", "previous"},
    {ENode_ParentalKeyboard, ENode_ParentalQuitChoice, "confirm", nullptr},
    {ENode_ParentalQuitChoice, ENode_ToGvx, "parentalToGvx", nullptr},
    {ENode_ParentalQuitChoice, ENode_ToShop, "confirmation_yes", nullptr},
    {ENode_PreLobby, ENode_Lobby, "next", "previous"},
    {ENode_PreLobby, ENode_ToShop, "shopcut", nullptr},
    {ENode_Lobby, ENode_ToGamePlay, "next", nullptr},
    {ENode_Coverflow, ENode_ToShop, "shop", nullptr},
    {ENode_Coverflow, ENode_ToSweat, "sweat", nullptr},
    {ENode_PreLobby, ENode_Leaderboard, "leaderboard", "previous"},
    {ENode_Coverflow, ENode_Extra, "CoverFlowToExtra", "previous"},
    {ENode_Extra, ENode_Credit, "next", "previous"},
    {ENode_Extra, ENode_Archives, "ExtraToDLCArchive", "previous"},
    {ENode_Archives, ENode_ArchivesAction, "choose_action", "previous"},
    {ENode_ArchivesAction, ENode_ArchivesStatus, "present_status", nullptr},
    {ENode_ArchivesStatus, ENode_Archives, "previous", nullptr},
};

void QK_GameModule_Main::setupNodesFlow()
{
    using namespace QK_GameModule_MainImpl;
    // The slots are sized first because setFlowNode addresses them by ENode value.
    initFlowNodes(ENode_Count);
    setFlowNode(ENode_Start, screenNode<QK_GS_Start>("Main_Start", this));
    setFlowNode(ENode_Coverflow, screenNode<QK_GS_Coverflow>("Main_Coverflow", this));
    setFlowNode(ENode_PreLobby, screenNode<QK_GS_PreLobby>("Main_PreLobby", this));
    setFlowNode(ENode_Leaderboard, screenNode<QK_GS_Leaderboard>("Main_Leaderboard", this));
    setFlowNode(ENode_Lobby, screenNode<QK_GS_Lobby>("Main_Lobby", this));
    auto* toGamePlay = new (MemoryId::mId_GameplayMisc) QK_GM_FlowNodeGPModule("Main_ToGamePlay", this, 0);
    // The dance is not prepared ahead of time from the menus; the node type has its own
    // constructor, so this is set by hand instead of through moduleNode.
    toGamePlay->setAutoPrepare(0);
    setFlowNode(ENode_ToGamePlay, toGamePlay);
    setFlowNode(ENode_ToGvx, moduleNode("Main_ToGvx", this, EGameModule_GP_Gavelox, 0, 1, 0));
    setFlowNode(ENode_ToShop, moduleNode("Main_ToShop", this, EGameModule_Shop, 0, 1, 0));
    setFlowNode(ENode_ToSweat, moduleNode("Main_ToSweat", this, EGameModule_GP_Sweat, 0, 1, 1));
    // Unlike the other module jumps, this one names startup configuration 3 and passes 0 for
    // apply.
    setFlowNode(ENode_ToDancercard, moduleNode("Main_ToDancercard", this, EGameModule_Dancercard, 3, 0, 1));
    setFlowNode(ENode_Extra, screenNode<QK_GS_Extra>("Main_Extra", this));
    setFlowNode(ENode_Archives, screenNode<QK_GS_Shop_Archives>("Extra_Archives", this));
    setFlowNode(ENode_ArchivesAction, screenNode<QK_GS_Shop_Archives_Action>("Extra_Archives_Action", this));
    setFlowNode(ENode_ArchivesStatus, screenNode<QK_GS_Shop_Archives_Status>("Extra_Archives_Status", this));
    // The keyboard is the module manager's, shared by every module.
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        if (QK_GameScreen* keyboard = modules->getCommonScreen(QK_GameModulesManager::ECommonGameScreen_Keyboard))
            setFlowNode(ENode_ParentalKeyboard,
                        new (MemoryId::mId_GameplayMisc) QK_GM_FlowNodeScreen("Main_ParentalKeyboard", this, keyboard));
    setFlowNode(ENode_ParentalQuitChoice, new (MemoryId::mId_GameplayMisc)
                                              QK_GameModule_Main_ParentalQuitChoice("Main_ParentalQuitChoice", this));
    setFlowNode(ENode_Credit, screenNode<QK_GS_Credits>("Main_Credit", this));
    // Linking comes after all the slots are dealt with, since the rows refer to nodes by index.
    connectFlowNodes(s_connections, CONNECTION_COUNT);
    // The video channel is not part of this game: a right code asked for it
    // goes back to the song selection instead of leaving the flow on the
    // keyboard with nowhere to go.
    connectFlowNodes(ENode_ParentalQuitChoice, ENode_Coverflow, EGMFlowConnection_OneWay, s_ParentalToQktv,
                     "previous");
    // ENode_None pads the rows that have fewer than three nodes and is skipped. Configuration 4,
    // for instance, activates nodes 1 and 4 and ignores its third entry.
    for (const StartupConfig& config : s_startupConfigs)
        for (u32 node : config.m_nodes)
            if (node != ENode_None)
                getStartupConfig(config.m_config).addActiveNodeAtstart(node);
    // The module begins with configuration 0, the title alone. It is applied last, once its node
    // list has been filled.
    applyStartupConfig(0);
}

// The first field is the configuration number, not the row's position: the sixth row is
// configuration 6 and the last is 9. Other modules come back by these numbers, so keep them when
// rows are added or moved.
const QK_GameModule_Main::StartupConfig QK_GameModule_Main::s_startupConfigs[STARTUP_CONFIG_COUNT] = {
    {0, {ENode_Start, ENode_None, ENode_None}},
    {1, {ENode_Coverflow, ENode_None, ENode_None}},
    {2, {ENode_Lobby, ENode_None, ENode_None}},
    {3, {ENode_Start, ENode_Coverflow, ENode_Lobby}},
    {4, {ENode_Coverflow, ENode_Lobby, ENode_None}},
    {6, {ENode_PreLobby, ENode_None, ENode_None}},
    {8, {ENode_Coverflow, ENode_PreLobby, ENode_None}},
    {9, {ENode_Start, ENode_None, ENode_None}},
};

// These texts are the link between the choice node and the graph: the first two are repeated
// literally in s_connections and must stay identical there.
const char* const s_ParentalToGvx = "parentalToGvx";
const char* const s_ParentalToShop = "confirmation_yes";
const char* const s_ParentalToQktv = "parentalToQktv";

QK_GameModule_Main_ParentalQuitChoice::QK_GameModule_Main_ParentalQuitChoice(const char* name, QK_GameModule* owner)
    : QK_GM_FlowNodeChoice(name, owner)
{
    // Each name connectionFor can return has to be declared here, or the choice would pick a
    // connection the node does not have.
    addConnection(StringID(s_ParentalToGvx));
    addConnection(StringID(s_ParentalToShop));
    // The video channel's way out is declared too, so that the graph can
    // lead it back to the song selection: a choice without it would leave
    // the flow stuck on the keyboard after a right code.
    addConnection(StringID(s_ParentalToQktv));
}

// Turns the destination into a connection name, which the graph then resolves:
// ParentalCtrlDest_Shop gives "confirmation_yes", and that row leads to ENode_ToShop. A
// destination without a case of its own takes the way to ENode_ToGvx.
const char* QK_GameModule_Main_ParentalQuitChoice::connectionFor(ParentalCtrlDest destination)
{
    switch (destination)
    {
    case ParentalCtrlDest_Qktv: return s_ParentalToQktv;
    case ParentalCtrlDest_Shop: return s_ParentalToShop;
    case ParentalCtrlDest_Gvx:
    default: return s_ParentalToGvx;
    }
}

// The destination is read at each prepare and not when the node is built, because the same node
// serves every request for a code.
bool QK_GameModule_Main_ParentalQuitChoice::prepare()
{
    // An earlier visit's choice is dropped first, so that a code asked for the shop does not also
    // leave by the previous destination.
    m_chosenConnections.clear();
    const QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    // Without a manager the destination counts as ParentalCtrlDest_None, which ends in the default
    // connection.
    choose(StringID(connectionFor(modules ? modules->getCurrParentalCtrlDest() : ParentalCtrlDest_None)));
    return QK_GM_FlowNodeChoice::prepare();
}

bool QK_GameModule_Main_ParentalQuitChoice::activate(int on, QK_GM_FlowNode* from)
{
    // The code was right: online interaction is allowed from now on.
    if (QK_GameManager* game = QK_GameManager::getptr())
        game->setOnlineInteractionAllowed(1);
    // Called after the permission is set, so whatever this activation starts already finds it on.
    return QK_GM_FlowNodeChoice::activate(on, from);
}

} // namespace QAN
