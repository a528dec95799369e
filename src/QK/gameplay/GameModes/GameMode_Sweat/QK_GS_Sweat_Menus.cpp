/*
 * Drives the workout's menus from choosing a programme to launching its first song. The programme
 * page draws a playlist as it closes; the playlist page can reshuffle it, send one entry through
 * the carousel and the pre-lobby to be replaced, or launch it. These states share no data
 * directly: the playlist, the entry being replaced and the timer live in QK_SweatManager.
 * Launching spans several frames, since processEvent() asks for the preparation and process()
 * waits for it before following the connection. The screen classes at the end supply each page's
 * state and its extra chain steps.
 */
#include "QK/gameplay/GameModes/GameMode_Sweat/QK_GS_Sweat_Menus.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/Events/QK_UIMenuChoiceEvents.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ChangeMusic.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ChangeRichPresence.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ForceElementsReady.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_PrepareCoverflow.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_SetCurrentGPModule.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ShowHowto.h"
#include "QK/gameplay/GameModes/GameMode_Sweat/QK_GameModuleEvent_Sweat.h"
#include "QK/gameplay/GameModes/GameMode_Sweat/QK_GameModule_Gameplay_Sweat.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_SweatManager.h"
#include "QK/gameplay/Managers/QK_UIMenuMusicManager.h"
#include "QK/gameplay/Managers/UI/QK_HUDManager.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "core/memory/Memory.h"
#include "online/tracking/QK_TrackingManager.h"

namespace QAN
{

namespace QK_GS_Sweat_MenusImpl
{

// Null-terminated lists of connection names for the page constructors. The names returned by
// sweatPlaylistConnection() must appear here, since the launch checks that the connection exists.
const char* const s_PlaylistConnections[] = {"hud", "SweatPlaylistToClassic", "SweatPlaylistToMashup",
                                             "SweatPlaylistToOSC", "PlaylistToCVF", nullptr};
const char* const s_CVFConnections[] = {"CVFToPlaylist", nullptr};

QK_TrackingManager* tracking()
{
    return QK_TrackingManager::getptr();
}

} // namespace QK_GS_Sweat_MenusImpl

using namespace QK_GS_Sweat_MenusImpl;

// Classic and Sweat songs share one gameplay connection. The default also catches
// SongGameMode_Max, which the playlist passes when there is no workout manager.
const char* sweatPlaylistConnection(SongGameMode mode)
{
    switch (mode)
    {
    case SongGameMode_Mashup: return "SweatPlaylistToMashup";
    case SongGameMode_OnStage: return "SweatPlaylistToOSC";
    case SongGameMode_Classic:
    case SongGameMode_Sweat: return "SweatPlaylistToClassic";
    default: return nullptr;
    }
}

// ------------------------------------------------------------ programme

EGSState_ReturnValue QK_GSS_Sweat_Program::init()
{
    // Opening the programme page drops the playlist of an earlier choice before the page itself
    // starts.
    if (QK_SweatManager* sweat = QK_SweatManager::getptr())
        sweat->playlistReset();
    return QK_GSS_UpdatePage::init();
}

void QK_GSS_Sweat_Program::processEvent(Event* event)
{
    // Choosing the free mode just raises the popup flag; the event still goes on to the checks
    // below and to the base class.
    const auto* ui = DynamicCast<QK_UIEventBase>(event);
    if (ui && ui->m_Tag == StringID(QK_GameModule_Gameplay_Sweat::s_ProgramTag) &&
        ui->m_UserData.equals(String8("Free"), true))
        if (QK_SweatManager* sweat = QK_SweatManager::getptr())
            sweat->setDisplayFreeModePopup(true);
    const auto* validated = DynamicCast<QK_UIEventWidgetValidated>(event);
    if (validated && validated->m_isBack)
    {
        // Back is followed as the ordinary connection "previous", so it passes the readiness check
        // in processConnection().
        processConnection(String8("previous"), false);
        return;
    }
    QK_GSS_UpdatePage::processEvent(event);
}

// A request for a connection that is not ready is dropped, not queued; the player has to choose
// again.
void QK_GSS_Sweat_Program::processConnection(const String8& name, bool isBack)
{
    if (m_gameScreen && m_gameScreen->isConnectionReady(name.cStr(), 0))
        QK_GSS_UpdatePage::processConnection(name, isBack);
}

EGSState_ReturnValue QK_GSS_Sweat_Program::terminate()
{
    QK_SweatManager* sweat = QK_SweatManager::getptr();
    // A wanted count of zero means there is nothing to draw, and the playlist is left as it is.
    // Otherwise the songs are drawn first and the playlist is then set to its beginning.
    if (sweat && sweat->getWantedSongCount() != 0)
    {
        sweat->processRandom();
        sweat->playlistBegin();
    }
    return EGSState_ReturnSuccess;
}

// ------------------------------------------------------------ playlist

EGSState_ReturnValue QK_GSS_Sweat_Playlist::init()
{
    // Forgetting the connection of an earlier visit keeps process() from launching before a new
    // "next" has been chosen.
    m_nextConnection.clear();
    if (QK_SweatManager* sweat = QK_SweatManager::getptr())
    {
        sweat->playlistBegin();
        sweat->setActive(true);
        sweat->resetEnergy();
    }
    m_transitionSend = 0;
    return QK_GSS_UpdatePage::init();
}

// Sets the page's input block and reports whether there was a page to block. Nothing in this state
// lifts the block again.
bool QK_GSS_Sweat_Playlist::blockInputs()
{
    if (!m_pageComponent)
        return false;
    m_pageComponent->m_blockInputs = 1;
    return true;
}

void QK_GSS_Sweat_Playlist::processEvent(Event* event)
{
    QK_SweatManager* sweat = QK_SweatManager::getptr();
    if (const auto* ui = DynamicCast<QK_UIEventBase>(event); ui && ui->m_Tag == StringID("shuffle"))
    {
        if (sweat)
        {
            sweat->processRandom();
            sweat->playlistBegin();
        }
        // Sent after the new draw, so that pages rebuilding their list on this event read the new
        // songs.
        QK_GameModuleEvent_Sweat_RefreshPlaylist refresh;
        QK_GameModulesManager::broadcastToModules(refresh);
        if (QK_TrackingManager* track = tracking())
            track->processSweatPlaylistReshuffle();
        QK_GSS_UpdatePage::processEvent(event);
        return;
    }
    if (const auto* validated = DynamicCast<QK_UIEventWidgetValidated>(event);
        validated && validated->m_connectionToActivate == String8("next"))
    {
        // Without a manager the mode becomes SongGameMode_Max, the connection is null and the
        // event falls through to the base class.
        const char* connection = sweatPlaylistConnection(sweat ? sweat->getPlaylistCurrentGameMode() : SongGameMode_Max);
        m_nextConnection = connection ? connection : "";
        if (connection && m_gameScreen && m_gameScreen->connectionExists(connection))
        {
            // First half of the launch: inputs are blocked, then the song's gameplay and the HUD
            // are asked to prepare. Nothing is followed yet, as neither may be ready in this
            // frame.
            blockInputs();
            m_gameScreen->prepareConnection(connection);
            m_gameScreen->prepareConnection("hud");
            if (QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr())
                music->stopMusic();
            // Zero arms the launch in process(), and listeners are told that "next" is closed
            // meanwhile.
            m_NextButtonEnable = 0;
            QK_GameModuleEvent_Sweat_NextIsReady notReady(0);
            QK_GameModulesManager::broadcastToModules(notReady);
            if (QK_TrackingManager* track = tracking())
                track->processSweatProgramStart();
            return;
        }
        QK_GSS_UpdatePage::processEvent(event);
        return;
    }
    if (const auto* cover = DynamicCast<QK_UIEventCoverSelected>(event))
    {
        // Checked before anything is changed: if the carousel cannot be opened now, the workout's
        // custom entry stays untouched and the base class gets the event.
        if (!m_gameScreen || !m_gameScreen->connectionExists("PlaylistToCVF") ||
            !m_gameScreen->isConnectionReady("PlaylistToCVF", 0))
        {
            QK_GSS_UpdatePage::processEvent(event);
            return;
        }
        const QK_SongDatabase* songs = QK_SongDatabase::getptr();
        QK_SongDatabaseEntry* entry =
                songs ? songs->getSongEntry(cover->m_songName, SongGameMode_Max, SongVersion_Any) : nullptr;
        // SongGameMode_Max stands for a module without a song mode, and it rules the replacement
        // out below.
        const SongGameMode mode = QK_SweatManager::getSongGameModeFromGameModule(cover->m_gameModule);
        if (entry && entry->getDescriptor() && mode != SongGameMode_Max && sweat)
        {
            // Reached just when the song, its descriptor, its mode and the manager are all there.
            // The entry and mode being replaced are recorded before the page is left.
            blockInputs();
            sweat->setPlaylistCustomEntry(entry);
            sweat->setPlaylistCustomSongMode(mode);
            processConnection(String8("PlaylistToCVF"), false);
        }
        // The save runs even when the cover could not be matched to a song.
        if (QK_SaveManager* saves = QK_SaveManager::getptr())
            saves->save();
        return;
    }
    QK_GSS_UpdatePage::processEvent(event);
}

EGSState_ReturnValue QK_GSS_Sweat_Playlist::process(f32 dt)
{
    // Second half of the launch, tried again in each frame until both the song and the HUD are
    // ready. For example, with the song ready and the HUD still loading, the test fails and the
    // page simply goes on updating.
    if (!m_nextConnection.isEmpty() && !m_NextButtonEnable && m_gameScreen &&
        m_gameScreen->isConnectionReady(m_nextConnection.cStr(), 0) && m_gameScreen->isConnectionReady("hud", 0))
    {
        // The transition is started once; the flag keeps the following frames from starting it
        // again while it plays. The token is a member because its address is handed over and it is
        // read over several frames.
        if (!m_transitionSend)
        {
            m_transitionSend = 1;
            if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
                modules->startTransition(&m_transitionOver, 0);
        }
        if (m_transitionOver.isOver())
        {
            // Back to one before the connection is followed, so the block above does not run a
            // second time for the same "next".
            m_NextButtonEnable = 1;
            QK_GameModuleEvent_Sweat_NextIsReady ready(1);
            QK_GameModulesManager::broadcastToModules(ready);
            // The workout clock is set up at the moment of leaving, so the wait for loading and
            // the transition are not counted.
            if (QK_SweatManager* sweat = QK_SweatManager::getptr())
                sweat->initTimer();
            processConnection(m_nextConnection, false);
        }
    }
    return QK_GSS_UpdatePage::process(dt);
}

void QK_GSS_Sweat_Playlist::processConnection(const String8& name, bool isBack)
{
    // Going back leaves the workout, so it is switched off, and the players are not put in game.
    if (isBack)
    {
        if (QK_SweatManager* sweat = QK_SweatManager::getptr())
            sweat->setActive(false);
        QK_GSS_UpdatePage::processConnection(name, isBack);
        return;
    }
    // The check comes before any player is touched, so a connection that cannot be followed leaves
    // their states alone.
    if (!m_gameScreen || !m_gameScreen->connectionExists(name.cStr()) || !m_gameScreen->isConnectionReady(name.cStr(), 0))
        return;
    m_transitionSend = 0;
    if (QK_GameManager* game = QK_GameManager::getptr())
    {
        // Disconnected players keep their state and get no coach. The loop runs for whichever
        // forward connection is followed, the carousel's included.
        for (u32 i = 0; i < game->getPlayerCount(); ++i)
        {
            QK_Player& player = game->getPlayerByIndex(i);
            if (player.m_state == QK_Player::PLAYER_DISCONNECTED)
                continue;
            player.m_state = QK_Player::PLAYER_INGAME;
            game->inGameAutoAssignCoach(&player);
        }
    }
    if (QK_SweatManager* sweat = QK_SweatManager::getptr())
        sweat->resetEnergy();
    QK_GSS_UpdatePage::processConnection(name, false);
}

bool QK_GSS_Sweat_Playlist::processBackConnection()
{
    // The same switch-off as in processConnection(), needed here because the back path has its own
    // entry point.
    if (QK_SweatManager* sweat = QK_SweatManager::getptr())
        sweat->setActive(false);
    return QK_GSS_UpdatePage::processBackConnection();
}

EGSState_ReturnValue QK_GSS_Sweat_Playlist::terminate()
{
    // The players' panels are placed as the page closes, ready for the song's HUD.
    if (QK_HUDManager* hud = QK_HUDManager::getptr())
        hud->computeHudPosition();
    return EGSState_ReturnSuccess;
}

// ------------------------------------------------------------ carousel

void QK_GSS_Sweat_CVF::processEvent(Event* event)
{
    if (const auto* album = DynamicCast<QK_UIEventAlbumSelected>(event))
    {
        // The choice is stored both as the workout's replacement and as the game's current song
        // before the page is left. The event then still reaches the base class below.
        if (QK_SweatManager* sweat = QK_SweatManager::getptr())
            sweat->setPlaylistCustomEntry(album->m_databaseEntry);
        if (QK_GameManager* game = QK_GameManager::getptr())
            game->setCurrentSongEntry(album->m_databaseEntry, 0);
        processConnection(String8("next"), false);
    }
    const auto* validated = DynamicCast<QK_UIEventWidgetValidated>(event);
    if (validated && validated->m_connectionToActivate.equals(String8("previous"), true))
    {
        processBackConnection();
        return;
    }
    QK_GSS_UpdatePage::processEvent(event);
}

// ------------------------------------------------------------ pre-lobby

EGSState_ReturnValue QK_GSS_Sweat_PreLobby::process(f32 dt)
{
    checkForBackButtonActivation();
    return QK_GSS_UpdatePage::process(dt);
}

void QK_GSS_Sweat_PreLobby::processEvent(Event* event)
{
    const auto* cover = DynamicCast<QK_UIEventCoverSelected>(event);
    // Only a cover that names both a specific song and a specific mode is a replacement; other
    // covers go straight to the base class.
    if (cover && cover->m_specificSong && cover->m_specificMode)
    {
        const SongGameMode mode = QK_SweatManager::getSongGameModeFromGameModule(cover->m_gameModule);
        const QK_SongDatabase* songs = QK_SongDatabase::getptr();
        QK_SweatManager* sweat = QK_SweatManager::getptr();
        if (mode != SongGameMode_Max && songs && sweat)
        {
            // The swap uses the mode of the chosen cover, which may differ from the one recorded
            // when the playlist sent the player to the carousel.
            sweat->swapPlaylistCustomSong(songs->getSongEntry(cover->m_songName, SongGameMode_Max, SongVersion_Any),
                                          mode);
            if (QK_TrackingManager* track = tracking())
                track->processSweatPlaylistCustomize();
        }
    }
    QK_GSS_UpdatePage::processEvent(event);
}

// The way back counts as ready when the node it leads to is ready. A missing screen, node,
// connection or target gives false.
bool QK_GSS_Sweat_PreLobby::isBackReady() const
{
    QK_GM_FlowNode* node = m_gameScreen ? m_gameScreen->getCurrentGMAttach().m_flowNode : nullptr;
    if (!node)
        return false;
    // The node's own back connection comes first; the named "previous" is a fallback for when
    // there is none.
    const QK_GM_FlowConnection* back = node->getBackConnection();
    if (!back && m_gameScreen->connectionExists("previous"))
        back = node->findConnection(StringID("previous"));
    return back && back->m_node && back->m_node->isReady();
}

// ------------------------------------------------------------ screens

QAN_IMPLEMENT_CREATION(QK_GS_Sweat_Program, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_Sweat_Playlist, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_Sweat_CVF, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_Sweat_PreLobby, mId_GameplayMisc)

QK_GS_Sweat_Program::QK_GS_Sweat_Program()
    : QK_GS_MenuPage("Sweat_Program", "sweat_program", "UI_Sweat_Program", nullptr, 0)
{
}

QK_GSState* QK_GS_Sweat_Program::makePageState()
{
    return new (MemoryId::mId_GameplayMisc) QK_GSS_Sweat_Program();
}

void QK_GS_Sweat_Program::addEnterStates()
{
    // Sets the same module value that the recap's sendTrackingEvents() tests for before it writes
    // a workout record.
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_SetCurrentGPModule(EGameModule_GP_Sweat));
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_ChangeMusic(QK_GSS_ChangeMusic::MenuMusic_Sweat));
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_ShowHowto(SongGameMode_Sweat));
}

QK_GS_Sweat_Playlist::QK_GS_Sweat_Playlist()
    : QK_GS_MenuPage("Sweat_Playlist", "sweat_playlist", "UI_Sweat_Playlist", s_PlaylistConnections, 0)
{
}

QK_GSState* QK_GS_Sweat_Playlist::makePageState()
{
    return new (MemoryId::mId_GameplayMisc) QK_GSS_Sweat_Playlist();
}

void QK_GS_Sweat_Playlist::addEnterStates()
{
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_ChangeRichPresence(ERichPresence_MakingPlaylist));
}

QK_GS_Sweat_CVF::QK_GS_Sweat_CVF() : QK_GS_MenuPage("sweat_cvf", "sweat_cvf", "UI_Sweat_CVF", s_CVFConnections, 0) {}

QK_GSState* QK_GS_Sweat_CVF::makePageState()
{
    return new (MemoryId::mId_GameplayMisc) QK_GSS_Sweat_CVF();
}

void QK_GS_Sweat_CVF::addPrepareStates()
{
    // The coverflow is prepared first, then the chain deals with the elements' readiness; the
    // Unprepare chain carries the matching release.
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_PrepareCoverflow());
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_ForceElementsReady(WaitElementsOnlyInRegistered));
}

void QK_GS_Sweat_CVF::addUnprepareStates()
{
    addStateToChain("Unprepare", new (MemoryId::mId_GameplayMisc) QK_GSS_UnprepareCoverflow());
}

QK_GS_Sweat_PreLobby::QK_GS_Sweat_PreLobby()
    : QK_GS_MenuPage("sweat_prelobby", "sweat_prelobby", "UI_PageSweatPreLobby", nullptr, 0)
{
}

QK_GSState* QK_GS_Sweat_PreLobby::makePageState()
{
    return new (MemoryId::mId_GameplayMisc) QK_GSS_Sweat_PreLobby();
}

} // namespace QAN
