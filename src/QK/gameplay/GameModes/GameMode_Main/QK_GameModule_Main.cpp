#include "QK/gameplay/GameModes/GameMode_Main/QK_GameModule_Main.h"

#include "QK/gameplay/Events/QK_ShopManagerNotificationEvent.h"
#include "QK/gameplay/Events/QK_TriggerCVFBuildCover.h"
#include "QK/gameplay/Events/QK_TriggerVortaReward.h"
#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIEventShopProductSelected.h"
#include "QK/gameplay/Events/QK_UIMenuChoiceEvents.h"
#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_Start.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeGPModule.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "core/memory/Memory.h"
#include "core/serializer/ObjectFactory.h"

#include <cstring>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GameModule_Main, mId_Serialization)

// The menus' events the screens receive through the module, in the order
// the module listens to them.
u32 QK_GameModule_Main::getListenedEventClass(u32 index)
{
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

QK_GameScreen* makeStartScreen()
{
    for (ObjectFactory* factory : ObjectFactory::getFactoryList())
        if (factory && std::strcmp(factory->getName().cStr(), "gameScreen") == 0)
            if (QK_GameScreen* screen = factory->CreateObject<QK_GameScreen>(QK_GS_Start::GetClassCRCStatic()))
                return screen;
    return new (MemoryId::mId_GameplayMisc) QK_GS_Start();
}

} // namespace QK_GameModule_MainImpl

QK_GameModule_Main::~QK_GameModule_Main()
{
    registerEvents(false);
}

void QK_GameModule_Main::registerEvents(bool on)
{
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    if (!modules)
        return;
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

void QK_GameModule_Main::setupNodesFlow()
{
    initFlowNodes(ENode_Count);
    setFlowNode(ENode_Start, new (MemoryId::mId_GameplayMisc)
                                     QK_GM_FlowNodeScreen("Main_Start", this, QK_GameModule_MainImpl::makeStartScreen()));
    auto* toGamePlay = new (MemoryId::mId_GameplayMisc) QK_GM_FlowNodeGPModule("Main_ToGamePlay", this, 0);
    toGamePlay->setAutoPrepare(0);
    setFlowNode(ENode_ToGamePlay, toGamePlay);
    // "next" leads to the song selection; until it exists, the title's
    // validate chooses the song and "next" goes straight into the dance.
    if (getFlowNode(ENode_Coverflow))
        connectFlowNodes(ENode_Start, ENode_Coverflow, EGMFlowConnection_OneWay, "next", "previous");
    else
        connectFlowNodes(ENode_Start, ENode_ToGamePlay, EGMFlowConnection_OneWay, "next", "previous");
    // Every way back into the menus starts on the title until the song
    // selection and the lobby exist: after the boot, the recap's quit, a
    // return to the lobby, a pause menu's quit, and the attract mode's end.
    for (s32 config : {0, 1, 2, 3, 9})
        getStartupConfig(config).addActiveNodeAtstart(ENode_Start);
    applyStartupConfig(0);
}

const char* const s_ParentalToGvx = "parentalToGvx";
const char* const s_ParentalToShop = "confirmation_yes";
const char* const s_ParentalToQktv = "parentalToQktv";

QK_GameModule_Main_ParentalQuitChoice::QK_GameModule_Main_ParentalQuitChoice(const char* name, QK_GameModule* owner)
    : QK_GM_FlowNodeChoice(name, owner)
{
    addConnection(StringID(s_ParentalToGvx));
    addConnection(StringID(s_ParentalToShop));
    // The video channel's way out is declared too, so that the graph can
    // lead it back to the song selection: a choice without it would leave
    // the flow stuck on the keyboard after a right code.
    addConnection(StringID(s_ParentalToQktv));
}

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

bool QK_GameModule_Main_ParentalQuitChoice::prepare()
{
    m_chosenConnections.clear();
    const QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    choose(StringID(connectionFor(modules ? modules->getCurrParentalCtrlDest() : ParentalCtrlDest_None)));
    return QK_GM_FlowNodeChoice::prepare();
}

bool QK_GameModule_Main_ParentalQuitChoice::activate(int on, QK_GM_FlowNode* from)
{
    // The code was right: online interaction is allowed from now on.
    if (QK_GameManager* game = QK_GameManager::getptr())
        game->setOnlineInteractionAllowed(1);
    return QK_GM_FlowNodeChoice::activate(on, from);
}

} // namespace QAN
