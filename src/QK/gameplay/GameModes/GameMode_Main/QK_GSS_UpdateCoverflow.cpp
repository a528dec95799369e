/*
 * Runs the song selection page: it greets the player on entry, applies songs unlocked online and
 * turns the page's events into connections to other screens. init shows at most one greeting, and
 * process repeats two unlock checks until each reports itself done. A song cover's event stores
 * its song in m_chosenSong, which processConnection uses when the validation after it leads to the
 * pre-lobby. Messages that need an answer come back through the static onClosePopUpCoverflow,
 * which may start a connection itself. m_trcMessage and m_greetedJourney link such a message to
 * this state.
 */
#include "QK/gameplay/GameModes/GameMode_Main/QK_GSS_UpdateCoverflow.h"

#include "QK/gameplay/Events/QK_ShopManagerNotificationEvent.h"
#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/Events/QK_UIMenuChoiceEvents.h"
#include "QK/gameplay/GameModes/GameMode_Dancercard/QK_GameModule_Dancercard.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Keyboard.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"
#include "QK/gameplay/Managers/GameplayErrorContext.h"
#include "QK/gameplay/Managers/QK_ContentAdvisor.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_GameStatsManager.h"
#include "QK/gameplay/Managers/QK_MojoManager.h"
#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_SweatManager.h"
#include "QK/gameplay/Misc/QK_PlayerJourney.h"
#include "QK/gameplay/Network/Shop/QK_ShopManager.h"
#include "QK/gameplay/Network/Unlockables/QK_UnlockablesManager.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "QK/gameplay/components/UI/QK_UIPage_CVF_Main.h"
#include "core/Log.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/trc/TRCMessage_Base.h"
#include "online/tracking/QK_TrackingManager.h"

namespace QAN
{

namespace
{
// The menus' back action.
constexpr u32 MENU_BACK_ACTION = 0x93ACE78Cu;

// Gives null when the page, its actor or the component is missing, so callers need a single test.
QK_UIPage_CVF_Main* carouselOf(const QK_UIPage* page)
{
    Actor* actor = page ? page->GetActor() : nullptr;
    return actor ? actor->GetComponent<QK_UIPage_CVF_Main>() : nullptr;
}

bool isFitnessFreeMode()
{
    const QK_SweatManager* sweat = QK_SweatManager::getptr();
    return sweat && sweat->isActive() && sweat->isFreeMode();
}

void saveGame()
{
    if (QK_SaveManager* save = QK_SaveManager::getptr())
        save->save();
}
} // namespace

QK_GSS_UpdateCoverflow::~QK_GSS_UpdateCoverflow()
{
    // A greeting still open must not call back into a state that is gone.
    if (m_trcMessage)
        m_trcMessage->setOnCloseCallback(nullptr, nullptr);
}

EGSState_ReturnValue QK_GSS_UpdateCoverflow::init()
{
    // Each return to the song selection rebuilds the suggestions, once the
    // game manager has built the first ones.
    QK_ContentAdvisor* advisor = QK_ContentAdvisor::get();
    const QK_SongDatabase* songs = QK_SongDatabase::getptr();
    if (advisor && advisor->m_nbPlayers != -1 && songs && songs->isReady())
        advisor->buildContent();
    // A song left from an earlier visit must not go along with the first button pressed now.
    m_chosenSong = nullptr;
    if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
        tracking->processCoverFlowEnter();
    // Without a game manager no greeting is tried at all, not even the fitness one, which needs no
    // journey.
    if (const QK_GameManager* game = QK_GameManager::getptr())
        showEntryPopup(game->getPlayerJourney());
    return QK_GSS_PopupPageHandler::init() == EGSState_ReturnSuccess ? EGSState_ReturnSuccess
                                                                     : EGSState_ReturnFailure;
}

// Mode and song are independent: a cover may set either, both or neither. The result is null when
// the cover names no song or the database does not know it, and the game manager then keeps its
// current song.
QK_SongDatabaseEntry* QK_GSS_UpdateCoverflow::applyCoverSelected(const QK_UIEventCoverSelected& cover)
{
    QK_GameManager* game = QK_GameManager::getptr();
    const QK_SongDatabase* database = QK_SongDatabase::getptr();
    if (game && cover.m_specificMode)
        game->setCurrentGameplayModule(cover.m_gameModule);
    QK_SongDatabaseEntry* song = nullptr;
    if (game && database && cover.m_specificSong)
        if ((song = database->getSongEntry(cover.m_songName, SongGameMode_Max, SongVersion_Any)))
            game->setCurrentSongEntry(song, 0);
    return song;
}

// With handleClose the answer comes back to onClosePopUpCoverflow, and m_trcMessage remembers the
// box so that the destructor can detach it. Without it no callback is set here and m_trcMessage is
// left alone. Returns null when there is no message adapter or it gives no box, so callers test
// before they insert texts.
TRCMessage_Base* QK_GSS_UpdateCoverflow::showMessage(ErrorContext context, bool handleClose)
{
    TRCManagerAdapter* messages = TRCManagerAdapter::getptr();
    TRCMessage_Base* box = messages ? messages->addGameplayMessage(context, 1) : nullptr;
    if (box && handleClose)
    {
        box->setOnCloseCallback(&QK_GSS_UpdateCoverflow::onClosePopUpCoverflow, this);
        m_trcMessage = box;
    }
    return box;
}

// The cases are tried in a fixed order and the first that applies ends the search, so one entry
// never stacks two greetings. The returned context names the case that was chosen, even if its box
// could not be opened; GenericContexte means none applied.
ErrorContext QK_GSS_UpdateCoverflow::showEntryPopup(QK_PlayerJourney* journey)
{
    QK_SweatManager* sweat = QK_SweatManager::getptr();
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_GameStatsManager* stats = QK_GameStatsManager::getptr();
    // Kept for the close handler, which then switches the popup off in the journey that was
    // greeted rather than in whichever is current by that time.
    m_greetedJourney = journey;
    // The flag is cleared when the message closes, not here, so the greeting comes again on the
    // next entry if it was never closed.
    if (sweat && sweat->getDisplayFreeModePopup())
    {
        showMessage(ErrorContext(Gam_Sweat_BeginFreeMode), true);
        return ErrorContext(Gam_Sweat_BeginFreeMode);
    }
    if (!journey || !game)
        return GenericContexte;
    // With the popup enabled and no dancer card, 4 recaps ask nothing and 5 ask. The close handler
    // disables the popup whatever the answer.
    if (journey->m_popupEnabled_CreateDancerCardDialog && journey->m_reachedRecapsCount >= 5 &&
        game->getUserDancerCardsNumbers() == 0)
    {
        showMessage(ErrorContext(Gam_FTUE_CreateDancerCardDialog), true);
        return ErrorContext(Gam_FTUE_CreateDancerCardDialog);
    }
    const QK_GameManagerConfig_Template* config = game->getConfigTemplate();
    // The comparison is strict: with a frequency of 7, the greeting is skipped after 7 days and
    // shown after 8.
    if (config && journey->getElaspedDaysCountSincePreviousSessionStart() > config->getHappyToSeeYouAgainPopupFrequency())
    {
        QK_MojoManager* mojo = QK_MojoManager::getptr();
        // The bonus is granted before the box is opened, so it counts even when no message can be
        // shown; without a Mojo manager the amount is 0.
        const u32 bonus = mojo ? mojo->addMojoSpecialBonus(eMojoGainType_ComingBackToGameSinceALongTime) : 0;
        if (TRCMessage_Base* box = showMessage(ErrorContext(Gam_FTUE_HappyToSeeYouAgainMojoReward), false))
        {
            String8 amount;
            amount.setTextFormat("%u", bonus);
            box->insertTextValue(String8("MOJOBONUS"), amount);
        }
        // Without this the elapsed days would still exceed the limit on the next return to the
        // song selection, and the bonus would be granted again.
        journey->forceElapsedDaysComputationReturnZero();
        return ErrorContext(Gam_FTUE_HappyToSeeYouAgainMojoReward);
    }
    // Applies from the third boot on. If a DLC is already installed, the flag is cleared without a
    // message and the function falls through to GenericContexte.
    if (journey->m_popupEnabled_DayOneDLCDownloadReminder && stats && stats->getNumberOfBoot() >= 3)
    {
        const bool remind = !stats->hasInstalledAtLeastOneDLC();
        if (remind)
            showMessage(ErrorContext(Gam_FTUE_DayOneDLCDownloadReminder), true);
        // Reminded or not needed: either way it is never asked again.
        journey->m_popupEnabled_DayOneDLCDownloadReminder = 0;
        saveGame();
        if (remind)
            return ErrorContext(Gam_FTUE_DayOneDLCDownloadReminder);
    }
    return GenericContexte;
}

EGSState_ReturnValue QK_GSS_UpdateCoverflow::process(f32 dt)
{
    // Both checks return false for "ask again on the next pass" and true for "done", whether or
    // not they found something. The flags are set on true alone.
    if (!m_hasCheckUnlockedMaps && checkUnlockedMaps())
        m_hasCheckUnlockedMaps = 1;
    if (!m_hasCheckFreeMahsups && checkFreeMashup())
        m_hasCheckFreeMahsups = 1;
    // Account rewards need the console's unlock adapter, which never
    // reports itself available here: m_hasCheckVortaRewards stays clear.
    // The shop stays prepared in advance, as the floor is from activation.
    if (m_gameScreen && m_gameScreen->getConnectionStatus("shop") < EFlowNodeStatus_Prepare)
        m_gameScreen->prepareConnection("shop");
    return QK_GSS_PopupPageHandler::process(dt);
}

// Opens the modes of songs unlocked online and announces each song that changed. Returns false
// while the unlockables are not ready, before the second boot or without a database, and process
// then tries again. Once the list has been walked the result is true, even if nothing changed.
bool QK_GSS_UpdateCoverflow::checkUnlockedMaps()
{
    const QK_UnlockablesManager* unlockables = QK_UnlockablesManager::getptr();
    const QK_GameStatsManager* stats = QK_GameStatsManager::getptr();
    QK_SongDatabase* database = QK_SongDatabase::getptr();
    if (!unlockables || !unlockables->isReady() || !stats || stats->getNumberOfBoot() < 2 || !database)
        return false;
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr;
    bool changed = false;
    for (const QK_UnlockableContent& content : unlockables->getUnlockedContents())
    {
        if (content.m_type != QK_UnlockableContent::ContentMap)
            continue;
        QK_SongDatabaseEntry* song = database->getSongEntry(content.m_name, SongGameMode_Max, SongVersion_Any);
        // Content whose song is not in the database, or has no descriptor, is passed over; the
        // check still ends as done.
        const QK_SongDescTemplate* desc = song ? song->getDescriptor() : nullptr;
        if (!desc)
            continue;
        // A song of the monthly mash-up calendar keeps its mash-up for its month.
        const bool monthly = config && config->m_monthlyMashUpDates.find(StringID(desc->getMapName().cStr())) !=
                                               config->m_monthlyMashUpDates.end();
        bool songChanged = false;
        for (u32 m = SongGameMode_Classic; m <= SongGameMode_OnStage; ++m)
        {
            const SongGameMode mode = SongGameMode(m);
            const SongGameModeStatus status = song->getGameModeStatus(mode);
            // Hidden and locked modes alone are raised, and other statuses stay as they are. A
            // second walk over the same list therefore changes nothing and repeats no message.
            if ((status != SGM_Status_Hidden && status != SGM_Status_Locked) || (mode == SongGameMode_Mashup && monthly))
                continue;
            song->setGameModeStatus(mode, SGM_Status_Available);
            songChanged = true;
        }
        // One message per song, however many of its modes were opened, and none for a song that
        // was open before.
        if (!songChanged)
            continue;
        changed = true;
        QAN_LOG_INFO("song selection: \"%s\" unlocked online", desc->getMapName().cStr());
        if (TRCMessage_Base* box = showMessage(ErrorContext(Gam_UnlockedContent), false))
        {
            box->insertTextValue(String8("MAPUNLOCKEDBYONLINENAME"), desc->m_title);
            box->insertTextValue(String8("MAPUNLOCKEDBYONLINEARTIST"), desc->m_artist);
        }
    }
    if (changed)
    {
        // Saved once after the loop rather than per song; the product list is reset as well, since
        // songs have changed status.
        saveGame();
        if (QK_ShopManager* shop = QK_ShopManager::get())
            shop->resetProductList();
    }
    return true;
}

// Takes the month from the digits above the last two. For 51103, 51103 / 100 is 511 and 511 % 20
// is 11, so the eleventh message is chosen. The modulo by 20 works because any multiple of 100
// above the month leaves no remainder, while 1 to 12 pass unchanged. A null date, or a result such
// as 0 or 13, falls back to the first message.
ErrorContext QK_GSS_UpdateCoverflow::mashUpReleaseContext(const u32* date)
{
    const u32 month = date ? (*date / 100) % 20 : 0;
    if (month < 1 || month > 12)
        return ErrorContext(Gam_Shop_MashUpReleased01);
    // Relies on the twelve contexts having consecutive values in month order; the close handler
    // tests the same range.
    return ErrorContext(s32(Gam_Shop_MashUpReleased01) + s32(month) - 1);
}

// Announces a free mash-up without changing its status. Returns false until the unlockables are
// ready and three songs have been played; after that each way out is true, so process stops
// asking.
bool QK_GSS_UpdateCoverflow::checkFreeMashup()
{
    const QK_UnlockablesManager* unlockables = QK_UnlockablesManager::getptr();
    const QK_GameStatsManager* stats = QK_GameStatsManager::getptr();
    if (!unlockables || !unlockables->isReady() || !stats || stats->getPlayedSongNumber() < 3)
        return false;
    if (unlockables->getUnlockedFreeMashups().empty())
        return true;
    // The first entry alone is announced. The close handler reads entry 0 again for the name, so
    // both must use the same one.
    const QK_UnlockableContent& free = unlockables->getUnlockedFreeMashups()[0];
    const QK_SongDatabase* database = QK_SongDatabase::getptr();
    const QK_SongDatabaseEntry* song = database ? database->getSongEntry(free.m_name, SongGameMode_Max, SongVersion_Any) : nullptr;
    // A song missing from the database counts as unavailable, which the next test treats as
    // nothing to announce.
    const SongGameModeStatus status = song ? song->getGameModeStatus(SongGameMode_Mashup) : SGM_Status_Unavailable;
    if (status != SGM_Status_Hidden && status != SGM_Status_Locked)
        return true;
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr;
    const u32* date = nullptr;
    if (config)
    {
        const auto found = config->m_monthlyMashUpDates.find(StringID(free.m_name.cStr()));
        if (found != config->m_monthlyMashUpDates.end())
            date = &found->second;
    }
    // The close callback is needed here because a yes leads on to the shop.
    showMessage(mashUpReleaseContext(date), true);
    return true;
}

// Handles events by class before the base does. Popup events are acted on and still passed on,
// cover and album events end here, and validations go on to the base unless a question has to be
// answered first.
void QK_GSS_UpdateCoverflow::processEvent(Event* event)
{
    if (!event)
        return;
    if (event->IsClassCRC(QK_UIEventBase::GetClassCRCStatic()))
    {
        const auto* ui = static_cast<const QK_UIEventBase*>(event);
        if (ui->m_Tag == QK_UIEventBase::s_ShowPopup)
            showPopupPage(ui->m_UserData);
        else if (ui->m_Tag == QK_UIEventBase::s_HidePopup)
            hidePopupPage();
        QK_GSS_PopupPageHandler::processEvent(event);
        return;
    }
    if (event->IsClassCRC(QK_UIEventCoverSelected::GetClassCRCStatic()))
    {
        // Takes effect at once in the game manager and does not touch m_chosenSong, which belongs
        // to the song covers.
        applyCoverSelected(*static_cast<const QK_UIEventCoverSelected*>(event));
        return;
    }
    // A song cover sends its song before the validation that leads on.
    if (event->IsClassCRC(QK_UIEventAlbumSelected::GetClassCRCStatic()))
    {
        // An event without an entry leaves the song of an earlier one in place.
        if (QK_SongDatabaseEntry* song = static_cast<const QK_UIEventAlbumSelected*>(event)->m_databaseEntry)
            m_chosenSong = song;
        return;
    }
    if (event->IsClassCRC(QK_UIEventWidgetValidated::GetClassCRCStatic()))
    {
        const auto* validated = static_cast<const QK_UIEventWidgetValidated*>(event);
        const String8& name = validated->m_connectionToActivate;
        if (name == String8("home"))
        {
            // "home" does not return early: after the carousel has moved or the popup has been
            // requested, the validation still reaches the base.
            QK_UIPage_CVF_Main* carousel = carouselOf(m_pageComponent);
            if (carousel && carousel->m_homeButtonIsVorta)
            {
                // Broadcast rather than called directly; the event carries the same tag that the
                // first branch of this method answers with showPopupPage.
                QK_UIEventBase show(QK_UIEventBase::s_ShowPopup, String8("vorta_connect"), ObjectRef());
                if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
                    modules->broadcastEvent(&show);
            }
            else if (carousel)
                carousel->goHome();
        }
        else if ((name == String8("sweat") || name == String8("gvx")) && isFitnessFreeMode())
        {
            // The connection is held back and the base does not see the event. A yes in the
            // message resumes it through processPopUpConnection.
            m_nextConnection = name;
            showMessage(ErrorContext(Gam_Sweat_TerminateFreeMode), true);
            return;
        }
    }
    QK_GSS_PopupPageHandler::processEvent(event);
    // The song goes with the validation that follows it, taken or not: a
    // later button of the page must not lead on with it.
    if (event->IsClassCRC(QK_UIEventWidgetValidated::GetClassCRCStatic()))
        m_chosenSong = nullptr;
}

void QK_GSS_UpdateCoverflow::receiveInput(const QK_PlayerId& player, PadType padType, f32 value,
                                          const StringID& action)
{
    if (isInputDisabled())
        return;
    QK_UIPage_CVF_Main* carousel = carouselOf(m_pageComponent);
    // Back goes home for the first player alone, and not while the carousel blocks inputs or its
    // home button serves the other purpose. The base receives the input in either case.
    if (carousel && !carousel->m_blockInputs && player == PLAYER_0 && action.getId() == MENU_BACK_ACTION &&
        !carousel->m_homeButtonIsVorta)
        carousel->goHome();
    QK_GSS_PopupPageHandler::receiveInput(player, padType, value, action);
}

QK_SongDatabaseEntry* QK_GSS_UpdateCoverflow::findFirstDiscSong()
{
    const QK_SongDatabase* database = QK_SongDatabase::getptr();
    if (!database)
        return nullptr;
    // Takes the first match in database order. The descriptor is required because chooseSong reads
    // the map name from it without a further test.
    for (QK_SongDatabaseEntry* entry : database->getSongs())
        if (entry && entry->getSongVersion() == SongVersion_Sku && entry->getDescriptor())
            return entry;
    return nullptr;
}

// A null song, or one without a descriptor, is replaced by the first disc song. On false the game
// manager is unchanged. processConnection calls this as the last term of its condition, so these
// settings change for a forward "prelobby" connection and not for others.
bool QK_GSS_UpdateCoverflow::chooseSong(QK_SongDatabaseEntry* song)
{
    QK_GameManager* game = QK_GameManager::getptr();
    QK_ContentAdvisor* advisor = QK_ContentAdvisor::get();
    if (!song || !song->getDescriptor())
        song = findFirstDiscSong();
    if (!game || !song)
        return false;
    // Entry, map name and gameplay module are set together so that the pre-lobby finds all three
    // for the same song.
    game->setCurrentSongEntry(song, 0);
    game->setCurrentSongMapName(song->getDescriptor()->getMapName());
    game->setCurrentGameplayModule(EGameModule_GP_Classic);
    if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
        tracking->processCoverValidate(advisor && advisor->isSongEntryPushed(song, 1, SongGameMode_Classic) ? 1 : 0);
    QAN_LOG_INFO("song selection: song \"%s\" chosen in the classic mode", song->getDescriptor()->getMapName().cStr());
    return true;
}

// The order matters: the parental gate first, then the choice of the song, then the release of
// "gvx", and last the base, which follows the connection. A backward connection skips the gate and
// the song choice.
void QK_GSS_UpdateCoverflow::processConnection(const String8& name, bool isBack)
{
    const bool gvx = name == String8("gvx");
    const bool qktv = name == String8("qktvhome");
    const QK_GameManager* game = QK_GameManager::getptr();
    // Online play is open when the console allows it, or once the parental
    // code has been given this session.
    const bool online = game && (game->isOnlineInteractionEnabled() || game->isOnlineInteractionAllowed());
    if ((gvx || qktv) && !isBack && game && !online)
    {
        // Online play is restricted: the parental code first, and only when
        // the keyboard can be shown.
        if (!m_gameScreen || m_connectionValidated || !m_gameScreen->isConnectionReady("parentalControl", 0))
            return;
        // A prepared "gvx" is released when the way leads to "qktvhome"; it is kept when the code
        // is being asked for "gvx" itself.
        if (qktv)
            m_gameScreen->unprepareConnection("gvx");
        // The keyboard must know its destination before it is opened. If the setup fails, nothing
        // is activated and the page stays.
        if (!QK_GS_Keyboard::setupParentalKeyboard(gvx ? ParentalCtrlDest_Gvx : ParentalCtrlDest_Qktv))
            return;
        // Calls the base directly: through this override the name "parentalControl" would count as
        // leading away from "gvx" and release it.
        QK_GSS_PopupPageHandler::processConnection(String8("parentalControl"), false);
        return;
    }
    // Only the pre-lobby dances the chosen song in the classic mode: the
    // game-mode covers set their own mode and song on the way to the lobby.
    if (!isBack && !m_connectionValidated && name == String8("prelobby") && !chooseSong(m_chosenSong))
    {
        // Reached when there is no game manager, or neither a chosen song nor a disc song to fall
        // back on.
        QAN_LOG_WARNING("song selection: no song on the disc to dance; the song selection stays");
        return;
    }
    if (!gvx && m_gameScreen && !m_connectionValidated)
        m_gameScreen->unprepareConnection("gvx");
    QK_GSS_PopupPageHandler::processConnection(name, isBack);
    // Read after the base call, so a connection that was not taken is not tracked as leaving the
    // song selection.
    if (m_connectionValidated)
        if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
            tracking->processCoverFlowLeave();
}

// Continues after a yes to ending the fitness free mode. With no connection held back it does
// nothing, and the fitness mode stays as it is.
void QK_GSS_UpdateCoverflow::processPopUpConnection()
{
    if (m_nextConnection.isEmpty())
        return;
    if (QK_SweatManager* sweat = QK_SweatManager::getptr())
    {
        // Switched off before the connection is followed, so the next screen does not start in
        // free mode.
        sweat->setFreeMode(false);
        sweat->setTimerActive(false);
        sweat->setActive(false);
    }
    // Copied and cleared before it is used, so a second call cannot follow the same connection
    // again.
    const String8 next = m_nextConnection;
    m_nextConnection = String8();
    // For "sweat" ending the mode is all that was asked, and the page stays. "gvx" goes on through
    // processConnection and so still meets the parental gate.
    if (!next.equals(String8("sweat"), true))
        processConnection(next, false);
    if (QK_UIPage_CVF_Main* carousel = carouselOf(m_pageComponent))
        carousel->refreshVisualState();
}

// Receives the answer of each message shown with handleClose; state is the object that opened it
// and is tested for null before use. The context of the message tells which question was answered.
void QK_GSS_UpdateCoverflow::onClosePopUpCoverflow(const StringID& /*id*/, TRCMessage_Base* message, void* state)
{
    if (!message)
        return;
    // Context and answer are copied before the message is removed; afterwards the pointer is
    // compared but not read.
    const ErrorContext context = message->m_ErrorContext;
    const Trc_Answer answer = message->getAnswer();
    if (TRCManagerAdapter* messages = TRCManagerAdapter::getptr())
        messages->removeGameplayMessage(message, 1);
    auto* self = static_cast<QK_GSS_UpdateCoverflow*>(state);
    // Cleared only if it is still this message, so a newer one keeps its link and can be detached
    // by the destructor.
    if (self && self->m_trcMessage == message)
        self->m_trcMessage = nullptr;
    QK_TrackingManager* tracking = QK_TrackingManager::getptr();
    QK_GameManager* game = QK_GameManager::getptr();
    QK_PlayerJourney* journey = self && self->m_greetedJourney ? self->m_greetedJourney
                                : game                         ? game->getPlayerJourney()
                                                               : nullptr;
    const bool yes = answer == Answer_RightButton;
    // Twelve contexts share one treatment, so they are tested as a range before the switch. For
    // example, the message for month 11 is the first context plus 10 and falls inside.
    if (context >= ErrorContext(Gam_Shop_MashUpReleased01) && context <= ErrorContext(Gam_Shop_MashUpReleased12))
    {
        const QK_UnlockablesManager* unlockables = QK_UnlockablesManager::getptr();
        // The name is looked up again because the message does not carry it; it is empty if the
        // list has been emptied meanwhile.
        const String8 name = unlockables && !unlockables->getUnlockedFreeMashups().empty()
                                     ? unlockables->getUnlockedFreeMashups()[0].m_name
                                     : String8();
        if (yes)
        {
            // The shop gets the map name before the connection to it is started. Any answer other
            // than yes is tracked as a cancel here, whereas the two reminders below count the left
            // button alone.
            if (QK_ShopManager* shop = QK_ShopManager::get())
                shop->m_newMashUpMapName = name;
            if (tracking)
                tracking->processFreeMashupPopupValidation(name);
            if (self)
                self->processConnection(String8("shop"), false);
        }
        else if (tracking)
            tracking->processPopupCancel(QK_TrackingManager::Popup_FreeMashup, name);
        return;
    }
    switch (s32(context))
    {
    case Gam_FTUE_CreateDancerCardDialog:
        // Disabled whatever the answer, so the question is not repeated; the left button also
        // saves at once.
        if (journey)
            journey->disablePopup_CreateDancerCardDialog();
        if (answer == Answer_LeftButton)
        {
            if (tracking)
                tracking->processPopupCancel(QK_TrackingManager::Popup_DancerCard, String8("DANCERCARD"));
            saveGame();
        }
        else if (yes)
        {
            if (tracking)
                tracking->processDancerCardPopupValidation();
            // The startup setting is applied before the connection to the dancer card is started.
            if (QK_GameModule_Dancercard* cards = QK_GameModule_Dancercard::get())
                cards->applyStartupConfig(1);
            if (self)
                self->processConnection(String8("dancercard"), false);
            QK_GameModule_Dancercard::s_hideAvatarBack = 1;
        }
        break;
    // No flag to clear here: showEntryPopup cleared and saved it when it opened the message.
    case Gam_FTUE_DayOneDLCDownloadReminder:
        if (yes)
        {
            if (tracking)
                tracking->processDayOneDLCPopupValidation();
            if (self)
                self->processConnection(String8("shop"), false);
        }
        else if (answer == Answer_LeftButton && tracking)
            tracking->processPopupCancel(QK_TrackingManager::Popup_DayOneDLC, String8("DAYONEDLC"));
        break;
    case Gam_Sweat_TerminateFreeMode:
        if (yes)
        {
            // The free mode is ended, and the held connection followed, before the stop is
            // tracked. Any other answer leaves the free mode running.
            if (self)
                self->processPopUpConnection();
            if (tracking)
                tracking->sendSweatStop();
        }
        break;
    case Gam_Sweat_BeginFreeMode:
        // This ends the repetition: until the flag is cleared, showEntryPopup picks this greeting
        // first on each entry.
        if (QK_SweatManager* sweat = QK_SweatManager::getptr())
            sweat->setDisplayFreeModePopup(false);
        if (tracking)
            tracking->processSweatFreeModeStart();
        break;
    default: break;
    }
}

} // namespace QAN
