/*
 * Defines the dancer-card screens and the states that run their pages. Each screen passes its page
 * and connection names to QK_GS_MenuPage and supplies the states for its chains; the page states
 * then turn back presses, validated widgets and page requests into connections of the flow.
 * Connections a state may take are prepared in its init and tested with canTake before use. The
 * static flags of QK_GameModule_Dancercard tell the avatar state whether back should leave the
 * module.
 */
#include "QK/gameplay/GameModes/GameMode_Dancercard/QK_DancercardScreens.h"

#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ChangeMusic.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ChangeRichPresence.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ForceElementsReady.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_PrepareCoverflow.h"
#include "QK/gameplay/GameModes/GameMode_Dancercard/QK_GameModule_Dancercard.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Network/Shop/QK_ShopManager.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "QK/gameplay/components/UI/QK_UIPage_Avatar.h"
#include "core/memory/Memory.h"

namespace QAN
{

namespace
{
// Each list ends with a null pointer, which marks its end in place of a count. The names have to
// match those in the module's connection table, or the screen and the flow would not meet.
const char* const s_listConnections[] = {"createDancercard", "previousQuit", "nextToOption", nullptr};
const char* const s_optionConnections[] = {"delete", "edit", "select", "previousCVFOption", nullptr};
const char* const s_avatarConnections[] = {"previousOption", "previousCVFAvatar", "previousToQuit", "avashop", nullptr};
const char* const s_noConnections[] = {nullptr};

const char* const s_previousQuit = "previousQuit";
const char* const s_previousToQuit = "previousToQuit";
const char* const s_avashop = "avashop";

// Whether the screen has the connection and it can be taken now.
bool canTake(QK_GameScreen* screen, const char* name)
{
    // The order matters: the screen is tested for null and the connection for existence before its
    // readiness is asked.
    return screen && screen->connectionExists(name) && screen->isConnectionReady(name, 0);
}

// False for an event of another class as well as for a validated widget that is not a back button.
bool isBackValidation(const Event* event)
{
    const auto* validated = DynamicCast<QK_UIEventWidgetValidated>(event);
    return validated && validated->m_isBack;
}
} // namespace

QAN_IMPLEMENT_CREATION(QK_GS_Dancercard, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_Dancercard_Options, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_Avatar, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_Country_Choice, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_Who, mId_GameplayMisc)

// ---------------------------------------------------------------- screens

QK_GS_Dancercard::QK_GS_Dancercard()
    : QK_GS_MenuPage("Dancercard", "dancercard", "UI_Page_Dancecards", s_listConnections, 0)
{
}

QK_GSState* QK_GS_Dancercard::makePageState()
{
    return new (MemoryId::mId_GameplayMisc) QK_GSS_Dancercard();
}

void QK_GS_Dancercard::addPrepareStates()
{
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_PrepareCoverflow());
    // Waits for the registered elements only, where the country screen waits for its whole page.
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_ForceElementsReady(WaitElementsOnlyInRegistered));
}

void QK_GS_Dancercard::addEnterStates()
{
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_ChangeRichPresence(ERichPresence_ViewingDancercard));
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_ChangeMusic(QK_GSS_ChangeMusic::MenuMusic_DancerCard));
}

void QK_GS_Dancercard::addUnprepareStates()
{
    // Undoes the QK_GSS_PrepareCoverflow of the "Prepare" chain, so the two states must stay
    // paired.
    addStateToChain("Unprepare", new (MemoryId::mId_GameplayMisc) QK_GSS_UnprepareCoverflow());
}

QK_GS_Dancercard_Options::QK_GS_Dancercard_Options()
    : QK_GS_MenuPage("Dancercard_Options", "dancercard_options", "UI_Page_DC_Options", s_optionConnections, 0)
{
    // The options, avatar, country and who screens clear this delay; the card list keeps the value
    // its base class gives it.
    m_delayActivation = 0;
}

QK_GSState* QK_GS_Dancercard_Options::makePageState()
{
    return new (MemoryId::mId_GameplayMisc) QK_GSS_Dancercard_Option();
}

QK_GS_Avatar::QK_GS_Avatar() : QK_GS_MenuPage("Avatar", "avatar", "ui_pag_Avatar", s_avatarConnections, 0)
{
    m_delayActivation = 0;
}

QK_GSState* QK_GS_Avatar::makePageState()
{
    return new (MemoryId::mId_GameplayMisc) QK_GSS_Avatar();
}

void QK_GS_Avatar::addEnterStates()
{
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_ChangeMusic(QK_GSS_ChangeMusic::MenuMusic_DancerCard));
}

QK_GS_Country_Choice::QK_GS_Country_Choice()
    : QK_GS_MenuPage("Country_choice", "country_choice", "UI_PAG_Country_Choice", s_noConnections, 0)
{
    m_delayActivation = 0;
}

QK_GSState* QK_GS_Country_Choice::makePageState()
{
    return new (MemoryId::mId_GameplayMisc) QK_GSS_Country_Choice();
}

void QK_GS_Country_Choice::addPrepareStates()
{
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_ForceElementsReady(WaitElementsInWholePage));
}

QK_GS_Who::QK_GS_Who() : QK_GS_MenuPage("Who", "who", "UI_PAG_Who", s_noConnections, 0)
{
    m_delayActivation = 0;
}

// ---------------------------------------------------------------- list

EGSState_ReturnValue QK_GSS_Dancercard::init()
{
    // Prepared ahead of time, because canTake refuses the connection until it is ready and back
    // would then do nothing here.
    if (m_gameScreen)
        m_gameScreen->prepareConnection(s_previousQuit);
    return QK_GSS_UpdatePage::init();
}

void QK_GSS_Dancercard::processEvent(Event* event)
{
    // A back button that cannot be taken yet is not swallowed: it goes on to the base class like
    // any other event.
    if (isBackValidation(event) && m_pageComponent && canTake(m_gameScreen, s_previousQuit))
    {
        processConnection(String8(s_previousQuit), false);
        return;
    }
    QK_GSS_UpdatePage::processEvent(event);
}

// The base class is not called, so from this override only the first player's back action has an
// effect and every other action ends here.
void QK_GSS_Dancercard::receiveInput(const QK_PlayerId& player, PadType /*padType*/, f32 /*value*/,
                                     const StringID& action)
{
    if (!m_pageComponent || m_pageComponent->m_blockInputs)
        return;
    if (action.getId() == QK_UIPage::s_menuBack && player == PLAYER_0 && canTake(m_gameScreen, s_previousQuit))
        processConnection(String8(s_previousQuit), false);
}

// ---------------------------------------------------------------- options

EGSState_ReturnValue QK_GSS_Dancercard_Option::init()
{
    if (m_gameScreen)
        m_gameScreen->prepareConnection("select");
    return QK_GSS_UpdatePage::init();
}

// The pages are emptied before the connection is taken, so nothing left from an earlier card is
// still in them when the next screen opens. Doing it afterwards could wipe what that screen had
// just filled in.
void QK_GSS_Dancercard_Option::processConnection(const String8& name, bool isBack)
{
    QK_GameModule_Dancercard::resetAllPages();
    QK_GSS_UpdatePage::processConnection(name, isBack);
}

// ---------------------------------------------------------------- avatar

EGSState_ReturnValue QK_GSS_Avatar::init()
{
    if (m_gameScreen)
    {
        // The way out of the module is prepared only when the module was entered on the avatar
        // page; in the creation chain it is not needed. The shop connection is prepared in both
        // cases.
        if (QK_GameModule_Dancercard::s_jumpToAvatar)
            m_gameScreen->prepareConnection(s_previousToQuit);
        m_gameScreen->prepareConnection(s_avashop);
    }
    return QK_GSS_UpdatePage::init();
}

void QK_GSS_Avatar::processEvent(Event* event)
{
    // The same exit as in receiveInput, for a back button validated on the page. In the creation
    // chain the first test fails and the base class handles the event.
    if (QK_GameModule_Dancercard::s_jumpToAvatar && isBackValidation(event) && canTake(m_gameScreen, s_previousToQuit))
    {
        processConnection(String8(s_previousToQuit), false);
        return;
    }
    QK_GSS_UpdatePage::processEvent(event);
}

void QK_GSS_Avatar::receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action)
{
    if (!m_pageComponent || m_pageComponent->m_blockInputs)
        return;
    // Entered straight on this page, back leaves the module, but only while
    // the page shows its back button (the song selection's invitation to a
    // first card hides it). In the creation chain back is the page's own.
    if (action.getId() == QK_UIPage::s_menuBack && player == PLAYER_0 && !QK_GameModule_Dancercard::s_hideAvatarBack &&
        QK_GameModule_Dancercard::s_jumpToAvatar)
    {
        // The page's own back connection has priority, and the exit is tried only when there was
        // none to process. The return that follows keeps the base class from handling the same
        // press a second time.
        if (!processBackConnection() && canTake(m_gameScreen, s_previousToQuit))
            processConnection(String8(s_previousToQuit), false);
        return;
    }
    QK_GSS_UpdatePage::receiveInput(player, padType, value, action);
}

EGSState_ReturnValue QK_GSS_Avatar::process(f32 dt)
{
    auto* avatar = DynamicCast<QK_UIPage_Avatar>(m_pageComponent);
    // While the shop connection is not ready the request stays on the page and is looked at again
    // on the next frame.
    if (avatar && avatar->m_haveToOpenShopCut && canTake(m_gameScreen, s_avashop))
    {
        // The song is copied before the request is cleared, as the lookup below still needs it.
        const StringID song = avatar->m_shopCutSongId;
        avatar->unsetShopCut();
        const QK_SongDatabase* songs = QK_SongDatabase::getptr();
        // An invalid song, a missing database or an unknown song all give null. The request has
        // been cleared by then, so the page simply stays open.
        const QK_SongDatabaseEntry* entry =
            song.isValid() && songs ? songs->getCurrentQKSongEntry(song.getId(), SongGameMode_Max, SongVersion_Any)
                                    : nullptr;
        const QK_SongDescTemplate* desc = entry ? entry->getDescriptor() : nullptr;
        QK_ShopManager* shop = QK_ShopManager::get();
        if (desc && shop)
        {
            // The shop gets the map name before the connection is taken, so that it is already set
            // when the shop opens.
            shop->m_newMashUpMapName = desc->getMapName();
            processConnection(String8(s_avashop), false);
        }
    }
    return QK_GSS_UpdatePage::process(dt);
}

// ---------------------------------------------------------------- country

void QK_GSS_Country_Choice::receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action)
{
    // Unlike the list and avatar states, a missing page does not stop the input here; only a page
    // that blocks it does.
    if (m_pageComponent && m_pageComponent->m_blockInputs)
        return;
    QK_GSS_UpdatePage::receiveInput(player, padType, value, action);
}

} // namespace QAN
