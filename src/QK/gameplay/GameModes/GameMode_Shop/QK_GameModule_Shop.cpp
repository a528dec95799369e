/*
 * Sets up the shop's graph of screens, its event subscription and its tracking calls. init() and
 * terminate() switch the events on and off, activate() reports entering and leaving, and
 * setupNodesFlow() creates the nodes and then links them from the connection table. The screens
 * choose their way by connection name and can reach the module through get() to use the flags it
 * holds. Loading is the start node, and a finished download comes back to it.
 */
#include "QK/gameplay/GameModes/GameMode_Shop/QK_GameModule_Shop.h"

#include "QK/gameplay/Events/QK_ShopManagerNotificationEvent.h"
#include "QK/gameplay/Events/QK_TriggerVortaReward.h"
#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIEventShopProductSelected.h"
#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/Events/QK_UIMenuChoiceEvents.h"
#include "QK/gameplay/GameModes/GameMode_Shop/QK_ShopPurchaseScreens.h"
#include "QK/gameplay/GameModes/GameMode_Shop/QK_ShopScreens.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeMaker.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "online/tracking/QK_TrackingManager.h"

#include <iterator>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GameModule_Shop, mId_Serialization)

const QK_GameModule::ConnectionDesc QK_GameModule_Shop::s_connections[CONNECTION_COUNT] = {
    {ENode_Loading, ENode_Home, "shop_coverflow", nullptr},
    {ENode_Loading, ENode_Details, "shop_dlcdetails", nullptr},
    {ENode_Loading, ENode_ToMain, "main_coverflow", nullptr},
    {ENode_Home, ENode_Loading, "shop_loading", nullptr},
    {ENode_Home, ENode_ToMain, "coverflow", nullptr},
    {ENode_Home, ENode_Details, "dlcdetails", "previous"},
    {ENode_Details, ENode_ToMain, "mainmodule", nullptr},
    {ENode_Details, ENode_Loading, "loading", nullptr},
    {ENode_Details, ENode_BuyConfirmation, "buyconfirmation", nullptr},
    {ENode_BuyConfirmation, ENode_Downloading, "confirmation_yes", nullptr},
    {ENode_BuyConfirmation, ENode_ParentalKeyboard, "parentalControl", "previous"},
    {ENode_ParentalKeyboard, ENode_Downloading, "confirm", nullptr},
    {ENode_BuyConfirmation, ENode_Home, "confirmation_no", nullptr},
    {ENode_Downloading, ENode_Loading, "download_done", nullptr},
};

QK_GameModule_Shop::~QK_GameModule_Shop()
{
    // Repeats the call of terminate(), for a module that is destroyed without it.
    registerEvents(false);
}

QK_GameModule_Shop* QK_GameModule_Shop::get()
{
    // Callers must test the result: it is null without a manager, and also when the module held
    // under EGameModule_Shop is not of this class.
    const QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    return modules ? DynamicCast<QK_GameModule_Shop>(modules->getGameModule(EGameModule_Shop)) : nullptr;
}

void QK_GameModule_Shop::registerEvents(bool on)
{
    // One list serves both registering and unregistering, and its length is taken from the array,
    // so a further event class needs nothing but a new entry here.
    const u32 classes[] = {QK_ShopManagerNotificationEvent::GetClassCRCStatic(), QK_UIEventBase::GetClassCRCStatic(),
                           QK_UIArrowSelected::GetClassCRCStatic(), QK_UIEventWidgetValidated::GetClassCRCStatic(),
                           QK_UIEventShopProductSelected::GetClassCRCStatic(),
                           QK_TriggerVortaReward::GetClassCRCStatic()};
    listenToManagerEvents(classes, u32(std::size(classes)), on, m_eventsRegistered);
}

void QK_GameModule_Shop::init()
{
    QK_GameModule::init();
    registerEvents(true);
}

void QK_GameModule_Shop::terminate()
{
    // The reverse of init(): the events are dropped before the base class shuts down.
    registerEvents(false);
    QK_GameModule::terminate();
}

void QK_GameModule_Shop::activate(int on)
{
    // Tracking is optional: without its manager the shop still activates. The enter or leave
    // report is made before the base class changes the module's state.
    if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
    {
        if (on)
            tracking->processShopEnter();
        else
            tracking->processShopLeave();
    }
    QK_GameModule::activate(on);
}

void QK_GameModule_Shop::setupNodesFlow()
{
    // The slots are set up first, because the setFlowNode() calls below fill them by ENode index.
    initFlowNodes(ENode_Count);
    setFlowNode(ENode_Loading, makeScreenFlowNode<QK_GS_Shop_Loading>("Shop_Loading", this));
    setFlowNode(ENode_Home, makeScreenFlowNode<QK_GS_Shop_Home>("Shop_Home", this));
    setFlowNode(ENode_Details, makeScreenFlowNode<QK_GS_Shop_Details>("Shop_Details", this));
    setFlowNode(ENode_BuyConfirmation, makeScreenFlowNode<QK_GS_Shop_BuyConfirmation>("Shop_BuyConfirmation", this));
    setFlowNode(ENode_Downloading, makeScreenFlowNode<QK_GS_Shop_Downloading>("Shop_Downloading", this));
    // The parental code is typed on the module manager's shared keyboard.
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        if (QK_GameScreen* keyboard = modules->getCommonScreen(QK_GameModulesManager::ECommonGameScreen_Keyboard))
            setFlowNode(ENode_ParentalKeyboard,
                        new (MemoryId::mId_GameplayMisc) QK_GM_FlowNodeScreen("Shop_ParentalKeyboard", this, keyboard));
    // The main menu loads behind the shop once a screen asks for it.
    setFlowNode(ENode_ToMain,
                makeModuleFlowNode("Shop_ToMain", this, EGameModule_MainMenu, MAIN_CONFIG_BACKGROUND, 0, 0));
    // Loading starts the shop however it was opened. A direct access to a product also passes
    // through it, and its "shop_dlcdetails" connection then reaches the details without the
    // carousel.
    getStartupConfig(0).addActiveNodeAtstart(ENode_Loading);
    applyStartupConfig(0);
    // The table names its nodes by index, so it is applied after the slots are filled. For
    // example, "confirmation_yes" leads from the confirmation to the download, whose
    // "download_done" leads back to Loading.
    connectFlowNodes(s_connections, CONNECTION_COUNT);
}

} // namespace QAN
