/*
 * Takes the page from login to the first activated connection by a step machine held in
 * m_LoadingStep. gss_beforeEnter resets the timer, the error fields and the module's flags;
 * gss_process then calls runStep until a step has to wait for a later frame. Login, playlist and
 * final connection are all timed from m_connectionTime, while questions to the player go through
 * the single message box in m_TrcMessage. A failure passes through loadingError and a player's
 * refusal through loadingQuit, and both just choose an ending step, which reports the load as
 * aborted to the module.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Loading.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Managers/GameplayErrorContext.h"
#include "QK/gameplay/Managers/QK_AvatarDatabase.h"
#include "QK/gameplay/Managers/QK_AvatarDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_AvatarDatabaseEntryList.h"
#include "QK/gameplay/Managers/QK_Dancercard.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_Player.h"
#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "QK/gameplay/Managers/QK_UIMenuMusicManager.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "QK/gameplay/components/AvatarDatabase/QK_AvatarDescTemplate.h"
#include "core/Log.h"
#include "core/math/Seeder.h"
#include "engine/AdaptersInterfaces/ProfanityAdapter.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/trc/TRCMessage_Base.h"
#include "online/WiiNetworkManager.h"
#include "online/tracking/QK_TrackingManager.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_GVX_Loading, mId_GameplayMisc)

namespace
{
using GVX = QK_GameModule_Gameplay_GVX;

void gvxLoadingStopMusic()
{
    if (QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr())
        music->stopMusic();
}
} // namespace

// A page destroyed without passing through gss_afterLeave would otherwise leave its message box
// with the TRC manager.
QK_GS_GVX_Loading::~QK_GS_GVX_Loading()
{
    stopTRCMessage();
}

// Starts the 30 s budget that login and playlist share, and puts the machine back to StartLogIn so
// that an earlier failed load leaves no error behind.
EGSState_ReturnValue QK_GS_GVX_Loading::gss_beforeEnter(f32)
{
    m_connectionTime = QK_Playlist::getLocalTime();
    m_connectionError = 0;
    m_connectionErrorTime = 0.0;
    m_connectionErrorMsg.clear();
    m_LoadingStep = GVX::StartLogIn;
    if (GVX* module = GVX::getRunning())
    {
        module->setLoadingInProgress(true);
        module->setLoadingAborted(false);
        module->setWantQuit(false, nullptr);
        // A bail-out request still set from before would send checkConnectionTimeout straight to
        // Quit on the first frame without a ready playlist.
        module->setWantBailOut(false);
        module->m_currentError = GVX::NoError;
    }
    if (QK_Playlist* playlist = QK_Playlist::getptr())
        playlist->resetServerTimeSync();
    gvxLoadingStopMusic();
    return EGSState_ReturnSuccess;
}

// Lowers the in-progress flag after a successful load; the ending steps in runStep have already
// lowered it when the load was aborted.
EGSState_ReturnValue QK_GS_GVX_Loading::gss_afterLeave(f32)
{
    stopTRCMessage();
    if (GVX* module = GVX::getRunning())
        module->setLoadingInProgress(false);
    return EGSState_ReturnSuccess;
}

// Looks the card up through PLAYER_0 at each call instead of keeping a pointer, so a step sees a
// card that was linked a moment ago. Callers have to handle null.
QK_Dancercard* QK_GS_GVX_Loading::getDancerCard()
{
    QK_GameManager* game = QK_GameManager::getptr();
    const QK_Player* player = game ? game->getPlayerById(PLAYER_0) : nullptr;
    return player ? game->getDancercard(player->m_dancercardID) : nullptr;
}

// Ending chosen by the player: no error is recorded, and the module gets the quit request with an
// optional connection name. The callers in runStep end their pass, so the Quit step runs on the
// next frame.
void QK_GS_GVX_Loading::loadingQuit(const char* connection)
{
    if (GVX* module = GVX::getRunning())
        module->setWantQuit(true, connection);
    m_LoadingStep = GVX::Quit;
}

// Ending on a failure: keeps the message and the time on the page and gives the source to the
// module. Unlike loadingQuit it requests no quit from the module, and QuitOnError is handled on
// the next frame.
void QK_GS_GVX_Loading::loadingError(const char* message, ErrorSource source)
{
    m_connectionError = 1;
    m_connectionErrorTime = QK_Playlist::getLocalTime();
    m_connectionErrorMsg = String8(message);
    m_LoadingStep = GVX::QuitOnError;
    if (GVX* module = GVX::getRunning())
        module->m_currentError = source;
    QAN_LOG_INFO("GVX: loading failed: %s", message);
}

// True means that m_LoadingStep now holds an ending step. A ready playlist wins over everything,
// then comes the timeout, then a bail-out request, so a bail-out has no effect here once the
// playlist is ready. The comparison is strict: with a start at 100.0, a time of 130.0 still waits
// and 130.5 fails.
bool QK_GS_GVX_Loading::checkConnectionTimeout(bool useConnected, ErrorSource source)
{
    const QK_Playlist* playlist = QK_Playlist::getptr();
    const bool ready = playlist && (useConnected ? playlist->isConnected() : playlist->isReady());
    if (ready)
        return false;
    if (QK_Playlist::getLocalTime() - m_connectionTime > CONNECTION_TIMEOUT)
    {
        loadingError("Connection timeout!", source);
        return true;
    }
    const GVX* module = GVX::getRunning();
    if (module && module->m_wantBailOut)
    {
        m_LoadingStep = GVX::Quit;
        return true;
    }
    return false;
}

// False covers both waiting and timing out; the difference shows in m_LoadingStep. A failed
// playlist request counts as no playlist and simply waits on. The budget is what login left over:
// if login took 20 s, 10 s remain here.
bool QK_GS_GVX_Loading::checkOnlineDataWithTimeout()
{
    const QK_Playlist* playlist = QK_Playlist::getptr();
    if (playlist && playlist->hasPlaylist() && !playlist->hasAskPlaylistDataFailed())
        return true;
    if (QK_Playlist::getLocalTime() - m_connectionTime > CONNECTION_TIMEOUT)
        loadingError("Connection timeout !", GVX::WoxServer);
    return false;
}

// Keeps at most one box by closing the previous one first. When no box can be made, the answer
// becomes Answer_NoButton, which the waiting steps turn into an error instead of waiting for a
// button that nobody can press.
void QK_GS_GVX_Loading::startTRCMessage(ErrorContext context)
{
    stopTRCMessage();
    TRCManagerAdapter* trc = TRCManagerAdapter::getptr();
    TRCMessage_Base* box = trc ? trc->addGameplayMessage(context, 1) : nullptr;
    if (!box)
    {
        m_TrcAnswer = Answer_NoButton;
        return;
    }
    m_TrcMessage = box;
    if (const QK_Dancercard* card = getDancerCard())
        box->insertTextValue(String8("PLAYERNAME"), card->m_name);
    // Answer_None beside a box marks the question as open; stopTRCMessage replaces just this
    // value.
    m_TrcAnswer = Answer_None;
}

// Polls the box and closes it as soon as there is an answer. The answer outlives the box, because
// stopTRCMessage leaves any value but Answer_None alone. With neither box nor answer it gives
// Answer_NoButton, so a caller can't wait forever.
Trc_Answer QK_GS_GVX_Loading::updateTRCMessage()
{
    if (m_TrcMessage)
    {
        m_TrcAnswer = m_TrcMessage->getAnswer();
        if (m_TrcAnswer != Answer_None)
            stopTRCMessage();
    }
    else if (m_TrcAnswer == Answer_None)
        m_TrcAnswer = Answer_NoButton;
    return m_TrcAnswer;
}

// A box closed before the player chose ends as Answer_NoButton, while a real answer is kept for
// the step that still has to read it.
void QK_GS_GVX_Loading::stopTRCMessage()
{
    if (m_TrcMessage)
    {
        TRCManagerAdapter* trc = TRCManagerAdapter::getptr();
        m_TrcMessage = trc ? trc->removeGameplayMessage(m_TrcMessage, 1) : nullptr;
    }
    if (m_TrcAnswer == Answer_None)
        m_TrcAnswer = Answer_NoButton;
}

// Returns 0 without a database. The ID made from 0 stands when the list is empty or the drawn
// entry has no descriptor.
u64 QK_GS_GVX_Loading::pickDefaultAvatar()
{
    const QK_AvatarDatabase* avatars = QK_AvatarDatabase::s_instance;
    if (!avatars)
        return 0;
    u64 avatar = avatars->makeCurrentQKAvatarUniqueID(0);
    QK_AvatarDatabaseEntryList list;
    avatars->fillAvatarEntryList(list, AvatarVersion_Sku, 0, 0, StatusUnlocked);
    if (list.empty())
        return avatar;
    const u32 n = list.size();
    // With five entries the bounds passed are 0 and 4, the first and last index; a single entry
    // needs no draw.
    const u32 index = n == 1 ? 0 : Seeder::getSharedSeeder().GetU32(0, n - 1);
    if (const QK_AvatarDescTemplate* desc = list[index] ? list[index]->getDescriptor() : nullptr)
        avatar = desc->getAvatarUniqueID();
    return avatar;
}

// False means the avatar database isn't ready: the step is unchanged and tries again next frame.
// True means m_LoadingStep has moved, either to the message or to an error. The card is made and
// saved before the player answers, so quitting at the message doesn't take it back.
bool QK_GS_GVX_Loading::createDefaultCard()
{
    const QK_AvatarDatabase* avatars = QK_AvatarDatabase::s_instance;
    if (avatars && !avatars->isReady())
        return false;
    QK_GameManager* game = QK_GameManager::getptr();
    QK_Dancercard* card =
        game ? game->addNewUserDancerCard(QK_Dancercard::DEFAULT_DANCERCARD_NAME, DEFAULT_COUNTRY_ID, String8("WOX"),
                                          QK_Dancercard::AGE_BRACKET_40_PLUS, QK_Dancercard::GENDER_GIRL,
                                          pickDefaultAvatar(), true)
             : nullptr;
    if (!card)
    {
        loadingError("Dancer card creation failed !", GVX::LogicBug);
        return true;
    }
    // Has to come before startTRCMessage, which finds the card through PLAYER_0 to fill in
    // PLAYERNAME.
    card->linkWithPlayer(PLAYER_0);
    if (QK_SaveManager* saves = QK_SaveManager::getptr())
        saves->save();
    if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
        tracking->processGVXAutoGenerateDC();
    QAN_LOG_INFO("GVX: dancer card %d made for the floor", card->m_uniqueID);
    startTRCMessage(ErrorContext(Gam_GVX_NoDancerCard));
    m_LoadingStep = GVX::WaitNoDancerCardTrc;
    return true;
}

// Runs once per frame in the last step and returns true on the frame it switches the connections.
// It asks for a connected playlist, where the earlier steps asked for a ready one.
bool QK_GS_GVX_Loading::activateFlow()
{
    if (checkConnectionTimeout(true, GVX::WoxServer))
        return false;
    // Nothing is activated or tracked until all four are ready, so a frame that gives up here
    // leaves no half-made entry and can be repeated.
    for (const char* name : {"next", "interlude", "song", "transition"})
        if (!isConnectionReady(name, 1))
            return false;
    gvxLoadingStopMusic();
    if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
        tracking->processGVXConnectionActivated();
    const QK_Playlist* playlist = QK_Playlist::getptr();
    // For a song ending at 200.0, a player at 194.9 enters the song and one at 195.0 gets the
    // transition. Without a playlist the transition is taken.
    const bool songLeft = playlist && QK_Playlist::getLocalTime() < playlist->getCurrentSongEndTime() - SONG_END_MARGIN;
    GVX* module = GVX::getRunning();
    // Set before the connection is activated, so that what it starts finds the matching song
    // state.
    if (module)
        module->setSongState(songLeft ? GVX::NotStarted : GVX::Finished);
    activateConnection(songLeft ? "song" : "transition", 1, nullptr);
    QK_UIEventBase jauge(GVX::s_NeedToDisplayJaugeId, String8(), ObjectRef());
    QK_GameModulesManager::broadcastToModules(jauge);
    activateConnection("next", 1, nullptr);
    QAN_LOG_INFO("GVX: loading done, entering by \"%s\"", songLeft ? "song" : "transition");
    return true;
}

// Handles the current step once. True lets the next step run in the same frame; false ends the
// frame, also after a change to an ending step. The result stays as the caller set it except on
// success in the last step or on an unknown step.
bool QK_GS_GVX_Loading::runStep(EGSState_ReturnValue& result)
{
    QK_Playlist* playlist = QK_Playlist::getptr();
    ProfanityAdapter* profanity = ProfanityAdapter::getptr();
    switch (m_LoadingStep)
    {
    // No step follows these. The result stays running and the flags are set again each frame, so
    // leaving the page is up to whoever reads them.
    case GVX::QuitOnError:
    case GVX::Quit:
        if (GVX* module = GVX::getRunning())
        {
            module->setLoadingInProgress(false);
            module->setLoadingAborted(true);
        }
        return false;
    case GVX::StartLogIn:
    case GVX::WaitLoggedIn:
        if (playlist && playlist->isReady())
        {
            m_LoadingStep = GVX::WaitOnlineData;
            return true;
        }
        // The timeout check goes first because it may have replaced the step by an ending; the
        // network is restarted just while login is still pending.
        if (!checkConnectionTimeout(false, GVX::WoxServer) && m_LoadingStep == GVX::StartLogIn)
            if (WiiNetworkManager* network = WiiNetworkManager::Instance(); network && network->HasError())
                network->ForceReinit();
        return false;
    case GVX::WaitOnlineData:
        // The order matters: when the first check has already chosen an ending, the second is
        // skipped and can't replace it.
        if (checkConnectionTimeout(false, GVX::WoxServer) || !checkOnlineDataWithTimeout())
            return false;
        m_LoadingStep = GVX::CheckLocalDancerCard;
        return true;
    case GVX::CheckLocalDancerCard:
    {
        const QK_Dancercard* card = getDancerCard();
        const QK_GameManager* game = QK_GameManager::getptr();
        // The game's default card counts as having no card, so the player gets one made.
        if (card && game && !game->isDancercardDefault(card->m_uniqueID))
        {
            m_LoadingStep = GVX::LocalDancerCardOk;
            return true;
        }
        // The result isn't needed, since the frame ends either way: the step has moved on or will
        // be repeated.
        createDefaultCard();
        return false;
    }
    case GVX::WaitNoDancerCardTrc:
        switch (updateTRCMessage())
        {
        case Answer_None: return false;
        case Answer_LeftButton: loadingQuit(nullptr); return false;
        case Answer_RightButton: m_LoadingStep = GVX::LocalDancerCardOk; return true;
        default: loadingError("Unhandled TRC answer !", GVX::LogicBug); return false;
        }
    case GVX::LocalDancerCardOk:
        m_LoadingStep = GVX::StartProfanityCheck;
        return true;
    case GVX::StartProfanityCheck:
    {
        // The adapter's result names no request, so a check still running has to finish before
        // this one starts, or the two couldn't be told apart.
        if (profanity && profanity->getWordsCheckResult() == ProfanityAdapter::e_WORDSCHECK_RESULT_INPROGRESS)
            return false;
        m_usePlaceholderDancerCardName = 0;
        if (const QK_Dancercard* card = getDancerCard(); card && !card->m_name.isEmpty())
        {
            m_profanityWords.clear();
            m_profanityWords.push_back(card->m_name);
        }
        if (profanity)
            profanity->requestWordsCheck(m_profanityWords, m_profanityResults);
        m_LoadingStep = GVX::WaitProfanityCheck;
        return true;
    }
    case GVX::WaitProfanityCheck:
    {
        // A missing adapter counts as a failed check, so no name goes on unchecked.
        const ProfanityAdapter::e_WordsCheckResult check =
            profanity ? profanity->getWordsCheckResult() : ProfanityAdapter::e_WORDSCHECK_RESULT_FAILED_UNKNOWN;
        if (check == ProfanityAdapter::e_WORDSCHECK_RESULT_INPROGRESS)
            return false;
        if (check != ProfanityAdapter::e_WORDSCHECK_RESULT_SUCCESS)
        {
            loadingError("Profanity check failed !", GVX::FirstParty);
            return false;
        }
        // One word was sent, so exactly one result is expected, and nonzero means accepted. A
        // single 1 passes; a single 0, or no result at all, brings up the message.
        if (m_profanityResults.size() == 1 && m_profanityResults[0] != 0)
        {
            m_LoadingStep = GVX::ProfanityCheckContinue;
            return true;
        }
        QAN_LOG_INFO("GVX: the dancer card's name was refused");
        startTRCMessage(ErrorContext(Gam_GVX_ProfanityCheckFailure));
        m_LoadingStep = GVX::WaitProfanityCheckTrc;
        return false;
    }
    // The left button leaves the floor and is tracked as a wish to edit the name; the right one
    // goes on under the placeholder name.
    case GVX::WaitProfanityCheckTrc:
    {
        QK_TrackingManager* tracking = QK_TrackingManager::getptr();
        switch (updateTRCMessage())
        {
        case Answer_None: return false;
        case Answer_LeftButton:
            loadingQuit(nullptr);
            if (tracking)
                tracking->processGVXProfanityEdit();
            return false;
        case Answer_RightButton:
            m_usePlaceholderDancerCardName = 1;
            m_LoadingStep = GVX::ProfanityCheckContinue;
            if (tracking)
                tracking->processGVXProfanityDefNickName();
            return true;
        default: loadingError("Unhandled TRC answer !", GVX::LogicBug); return false;
        }
    }
    // Restarts the budget for activateFlow. With a load begun at 100.0 and this step reached at
    // 145.0, the connection has until 175.0 rather than 130.0.
    case GVX::ProfanityCheckContinue:
        // The player may have taken a while over the messages.
        m_connectionTime = QK_Playlist::getLocalTime();
        m_LoadingStep = GVX::SendDancerCard;
        return true;
    case GVX::SendDancerCard:
    {
        const QK_Dancercard* card = getDancerCard();
        // The placeholder affects just the name given to the playlist; the card keeps its own. It
        // also stands in when there is no card.
        const String8 name = m_usePlaceholderDancerCardName || !card ? QK_Dancercard::DEFAULT_DANCERCARD_NAME
                                                                      : card->m_name;
        if (playlist)
            playlist->setCurrentPlayerName(name);
        m_LoadingStep = GVX::WaitDancerCardSent;
        return true;
    }
    // Adding one relies on the enum listing these steps in this order, directly before
    // ActivateConnection.
    case GVX::WaitDancerCardSent:
    case GVX::AskFriendList:
    case GVX::WaitFriendList:
    case GVX::AskFriendsDancerCards:
    case GVX::WaitFriendsDancerCards:
        // No friends on this floor: each of these only hands over.
        m_LoadingStep = Step(u32(m_LoadingStep) + 1);
        return true;
    case GVX::ActivateConnection:
        // Returns false even on success: the step doesn't change, so another pass in this frame
        // would activate the connections twice.
        if (activateFlow())
            result = EGSState_ReturnSuccess;
        return false;
    default:
        result = EGSState_ReturnFailure;
        return false;
    }
}

// An out-of-range step fails at once. With a ready playlist and a proper card, one frame can make
// six passes, from StartLogIn to WaitProfanityCheck, where a check in progress ends the frame.
// Should the bound be reached, the page stays running and continues next frame.
EGSState_ReturnValue QK_GS_GVX_Loading::gss_process(f32)
{
    if (u32(m_LoadingStep) >= u32(GVX::Max))
        return EGSState_ReturnFailure;
    EGSState_ReturnValue result = EGSState_ReturnRunning;
    // Steps that hand over go on within the frame; the step count bounds it.
    for (u32 pass = 0; pass <= u32(GVX::Max) && runStep(result); ++pass)
    {
    }
    return result;
}

} // namespace QAN
