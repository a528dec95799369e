/*
 * Runs the making, editing and choosing of dancer cards. The flow is built from two tables, one of
 * connections and one of startup configurations. The avatar, country and who pages each hold part
 * of a profile until the keyboard's event arrives; buildDancercard then gathers the parts and
 * either edits the selected card or adds a new one. Static values carry the selection and the way
 * of entry between the module and its page states. Changes are saved once, when the module is
 * deactivated.
 */
#include "QK/gameplay/GameModes/GameMode_Dancercard/QK_GameModule_Dancercard.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/Events/QK_UIMenuChoiceEvents.h"
#include "QK/gameplay/GameModes/GameMode_Dancercard/QK_DancercardScreens.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeMaker.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"
#include "QK/gameplay/Managers/QK_Dancercard.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "QK/gameplay/components/UI/QK_UIPage_Avatar.h"
#include "QK/gameplay/components/UI/QK_UIPage_Country_Choice.h"
#include "QK/gameplay/components/UI/QK_UIPage_Dancercard.h"
#include "QK/gameplay/components/UI/QK_UIPage_Keyboard.h"
#include "QK/gameplay/components/UI/QK_UIPage_Who.h"
#include "core/Log.h"
#include "online/tracking/QK_TrackingManager.h"
#include "online/tracking/QK_TrackingTagsCollection.h"

#include <iterator>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GameModule_Dancercard, mId_Serialization)

int QK_GameModule_Dancercard::s_dancercardSelected = -1;
// Read by the avatar state: when set, the back action no longer leaves the module from that page.
// Cleared once a card is built.
int QK_GameModule_Dancercard::s_hideAvatarBack = 0;
// Set when the module is entered on the avatar page. It has to be set before that page's state
// starts, because its init prepares the exit only if it finds the flag up.
int QK_GameModule_Dancercard::s_jumpToAvatar = 0;

// Each row gives the source node, the target node, the connection's name and the name of the way
// back, null where there is none. The avatar page has two ways in and so two names for going back:
// "previousOption" when a card is edited, "previousCVFAvatar" when one is created.
const QK_GameModule_Dancercard::Connection QK_GameModule_Dancercard::s_connections[CONNECTION_COUNT] = {
    {ENode_List, ENode_Options, "next", "previousCVFOption"},
    {ENode_Options, ENode_Avatar, "edit", "previousOption"},
    {ENode_List, ENode_Avatar, "createDancercard", "previousCVFAvatar"},
    {ENode_Avatar, ENode_Country, "next", "previous"},
    {ENode_Country, ENode_Who, "next", "previous"},
    {ENode_Who, ENode_Keyboard, "next", "previous"},
    {ENode_Keyboard, ENode_List, "confirm", nullptr},
    {ENode_Options, ENode_Quit, "select", nullptr},
    {ENode_List, ENode_Quit, "previousQuit", nullptr},
    {ENode_Avatar, ENode_Quit, "previousToQuit", nullptr},
    {ENode_Avatar, ENode_ToShop, "avashop", nullptr},
};

// Each configuration has room for two active nodes, and ENode_None marks an unused place. The last
// one starts the list and the avatar page together.
const QK_GameModule_Dancercard::StartupConfig QK_GameModule_Dancercard::s_startupConfigs[STARTUP_CONFIG_COUNT] = {
    {CONFIG_LIST, {ENode_List, ENode_None}},
    {CONFIG_AVATAR, {ENode_Avatar, ENode_None}},
    {CONFIG_LIST_AND_AVATAR, {ENode_List, ENode_Avatar}},
};

QK_GameModule_Dancercard::~QK_GameModule_Dancercard()
{
    registerEvents(false);
}

QK_GameModule_Dancercard* QK_GameModule_Dancercard::get()
{
    const QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    // Null without a module manager, or when the module registered under that id is of another
    // class, so callers must test the result.
    return modules ? DynamicCast<QK_GameModule_Dancercard>(modules->getGameModule(EGameModule_Dancercard)) : nullptr;
}

void QK_GameModule_Dancercard::registerEvents(bool on)
{
    const u32 classes[] = {QK_UIEventBase::GetClassCRCStatic(), QK_UIEventWidgetValidated::GetClassCRCStatic(),
                           QK_UIArrowSelected::GetClassCRCStatic()};
    listenToManagerEvents(classes, u32(std::size(classes)), on, m_eventsRegistered);
}

void QK_GameModule_Dancercard::init()
{
    QK_GameModule::init();
    registerEvents(true);
}

void QK_GameModule_Dancercard::terminate()
{
    registerEvents(false);
    QK_GameModule::terminate();
}

void QK_GameModule_Dancercard::setupNodesFlow()
{
    initFlowNodes(ENode_Count);
    setFlowNode(ENode_List, makeScreenFlowNode<QK_GS_Dancercard>("Dancercard_Dancercard_CVF", this));
    // The keyboard is the module manager's, shared by every module.
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        if (QK_GameScreen* keyboard = modules->getCommonScreen(QK_GameModulesManager::ECommonGameScreen_Keyboard))
            setFlowNode(ENode_Keyboard,
                        new (MemoryId::mId_GameplayMisc) QK_GM_FlowNodeScreen("Dancercard_Keyboard", this, keyboard));
    setFlowNode(ENode_Country, makeScreenFlowNode<QK_GS_Country_Choice>("Dancercard_Country_Choice", this));
    setFlowNode(ENode_Who, makeScreenFlowNode<QK_GS_Who>("Dancercard_Who", this));
    setFlowNode(ENode_Avatar, makeScreenFlowNode<QK_GS_Avatar>("Dancercard_Avatar", this));
    setFlowNode(ENode_Quit, makeModuleFlowNode("Dancercard_Quit", this, EGameModule_MainMenu, 1, 1, 0));
    setFlowNode(ENode_Options, makeScreenFlowNode<QK_GS_Dancercard_Options>("Dancercard_Options", this));
    setFlowNode(ENode_ToShop, makeModuleFlowNode("Dancercard_ToShop", this, EGameModule_Shop, 0, 1, 0));
    // Connected after the last node is set, since the table names nodes from every part of the
    // flow.
    connectFlowNodes(s_connections, CONNECTION_COUNT);
    for (const StartupConfig& config : s_startupConfigs)
        for (u32 node : config.m_nodes)
            if (node != ENode_None)
                getStartupConfig(config.m_config).addActiveNodeAtstart(node);
    // The list is the default; the other configurations are only filled in here, ready to be
    // applied instead.
    applyStartupConfig(CONFIG_LIST);
}

void QK_GameModule_Dancercard::activate(int on)
{
    QK_GameModule::activate(on);
    if (on)
    {
        // The keyboard is shared and another module may have changed it, so it is set up again on
        // each entry. The tag given here is the one onEvent waits for.
        if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
            modules->setupKeyboard(QK_UIPage_Keyboard::None, QK_UIPage_Keyboard::ALPHA_NUMERIC, NAME_TITLE_ID,
                                   QK_UIEventBase::s_dancercardCreate, NAME_MAX_CHARACTERS, 0);
        m_haveToSave = 0;
        return;
    }
    // One save covers all the changes of a visit, however many cards were touched. The flag is
    // lowered first, and a result of -1 is also what the log shows when there is no save manager.
    if (m_haveToSave)
    {
        m_haveToSave = 0;
        ++m_savesAsked;
        QK_SaveManager* saves = QK_SaveManager::getptr();
        const int result = saves ? saves->save() : -1;
        QAN_LOG_INFO("dancer cards: saved on leaving, result %d", result);
    }
    // Forgets the choice, so that the next visit cannot edit a card picked in this one.
    s_dancercardSelected = -1;
    if (QK_UIPage_Dancercard* list = getListPage())
        list->releaseAllNow();
    if (QK_UIPage_Country_Choice* country = getCountryPage())
        country->unloadFlags();
    resetAllPages();
}

// Null for a slot that holds a module node, such as ENode_Quit, and for a screen that is not a
// QK_GS_Page. The typed getters below add one more cast to the page's own class.
QK_UIPage* QK_GameModule_Dancercard::getNodePage(u32 node) const
{
    const auto* screenNode = DynamicCast<QK_GM_FlowNodeScreen>(getFlowNode(node));
    const auto* page = screenNode ? dynamic_cast<const QK_GS_Page*>(screenNode->m_screen) : nullptr;
    return page ? page->getPageComponent() : nullptr;
}

QK_UIPage_Dancercard* QK_GameModule_Dancercard::getListPage() const
{
    return DynamicCast<QK_UIPage_Dancercard>(getNodePage(ENode_List));
}

QK_UIPage_Avatar* QK_GameModule_Dancercard::getAvatarPage() const
{
    return DynamicCast<QK_UIPage_Avatar>(getNodePage(ENode_Avatar));
}

QK_UIPage_Country_Choice* QK_GameModule_Dancercard::getCountryPage() const
{
    return DynamicCast<QK_UIPage_Country_Choice>(getNodePage(ENode_Country));
}

QK_UIPage_Who* QK_GameModule_Dancercard::getWhoPage() const
{
    return DynamicCast<QK_UIPage_Who>(getNodePage(ENode_Who));
}

QK_UIPage_Keyboard* QK_GameModule_Dancercard::getKeyboardPage() const
{
    return DynamicCast<QK_UIPage_Keyboard>(getNodePage(ENode_Keyboard));
}

// Static, and finds the module through get(), so page states can call it without holding a pointer
// to it. A page that is not there is skipped and the others are still emptied.
void QK_GameModule_Dancercard::resetAllPages()
{
    const QK_GameModule_Dancercard* module = get();
    if (!module)
        return;
    if (QK_UIPage_Avatar* avatar = module->getAvatarPage())
        avatar->resetData();
    if (QK_UIPage_Country_Choice* country = module->getCountryPage())
        country->resetData();
    if (QK_UIPage_Keyboard* keyboard = module->getKeyboardPage())
        keyboard->setDefaultText(String8());
    if (QK_UIPage_Who* who = module->getWhoPage())
        who->resetData();
}

void QK_GameModule_Dancercard::onEvent(Event* event)
{
    // The base class gets the event afterwards in every case, including the one that built a card.
    if (const auto* ui = DynamicCast<QK_UIEventBase>(event); ui && ui->m_Tag == QK_UIEventBase::s_dancercardCreate)
        buildDancercard(*ui);
    QK_GameModule::onEvent(event);
}

// Everything is read from the pages before any of them is reset. A missing page gives its "none"
// value, so a card can still be made without it; the name comes from the event and not from a
// page.
void QK_GameModule_Dancercard::buildDancercard(const QK_UIEventBase& event)
{
    QK_GameManager* game = QK_GameManager::getptr();
    if (!game)
        return;
    const QK_UIPage_Avatar* avatarPage = getAvatarPage();
    const QK_UIPage_Country_Choice* countryPage = getCountryPage();
    const QK_UIPage_Who* whoPage = getWhoPage();
    const u64 avatar = avatarPage ? avatarPage->getAvatar() : QK_UIPage_Avatar::INVALID_AVATAR_ID;
    const u32 country = countryPage ? countryPage->m_countryID : QK_UIPage_Country_Choice::NO_COUNTRY;
    const String8 code = countryPage ? countryPage->getCountryCode(country) : String8();
    const String8 gender = whoPage ? whoPage->m_gender : String8();
    const String8 age = whoPage ? whoPage->m_ageBracket : String8();
    const String8& name = event.m_UserData;
    // A selection of 3 edits card 3, while -1 adds a new card. If the selected card cannot be
    // found nothing is edited and no new card is made, but the steps after this still run.
    if (s_dancercardSelected != -1)
    {
        if (QK_Dancercard* card = game->getDancercard(s_dancercardSelected))
        {
            // Once the player has edited it, the card no longer counts as generated.
            card->m_isAutoGenerated = 0;
            card->m_name = name;
            card->m_countryId = country;
            card->m_countryCode = code;
            card->m_ageBracket = age;
            card->m_gender = gender;
            card->setAvatarUniqueID(avatar);
            QAN_LOG_INFO("dancer cards: card %d edited", card->m_uniqueID);
        }
    }
    else if (QK_Dancercard* card = game->addNewUserDancerCard(name, country, code, age, gender, avatar, false))
    {
        if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
            tracking->processDancerCardCreationLeave();
        card->linkWithPlayer(PLAYER_0);
        QK_UIPage_Dancercard::s_selectLastOne = 1;
        QAN_LOG_INFO("dancer cards: card %d created", card->m_uniqueID);
    }
    if (QK_TrackingTagsCollection* tags = QK_TrackingTagsCollection::getptr())
    {
        const s32 users = s32(game->getUserDancerCardsNumbers());
        // Only ever raised: with 3 stored and 5 cards it becomes 5, with 5 stored and 4 cards it
        // stays at 5.
        if (tags->tagPlayerRecap.m_NBDCMAX && tags->tagPlayerRecap.m_NBDCMAX->getValue() < users)
            tags->tagPlayerRecap.m_NBDCMAX->setValue(users);
    }
    // Only asks for the save; the writing is done in activate when the module is left.
    notifyHaveToSave();
    QK_UIPage_Dancercard::s_needRefresh = 1;
    // The special entry ends with the card, so back on the avatar page belongs to the page again.
    s_hideAvatarBack = 0;
    s_jumpToAvatar = 0;
    // Comes last because the values have now been handed to the card. Clearing the selection as
    // well makes the next confirmed name create a card, unless another is chosen first.
    resetAllPages();
    s_dancercardSelected = -1;
}

} // namespace QAN
