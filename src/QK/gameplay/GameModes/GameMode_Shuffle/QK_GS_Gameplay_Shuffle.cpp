/*
 * Sets up the shuffle's song screen: the list its songs come from and the state chains that carry
 * one song from loading to leaving. Init loads the song list, Prepare loads a song's map through
 * the base song-list states, and ActiveMainLoop brackets the song with its HUD. Two ways out
 * follow: "Leave" goes back along "previous", while "LeaveQuit" just unprepares.
 */
#include "QK/gameplay/GameModes/GameMode_Shuffle/QK_GS_Gameplay_Shuffle.h"

#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoNextScreenStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ProcessConnection.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ScreenAction.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ShowCursor.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_Gameplay_Prepare_Base.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_LoadMapSongList.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_LoadSongList.h"
#include "QK/gameplay/GameModes/GameMode_Shuffle/QK_GSS_Gameplay_Shuffle.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_Gameplay_Shuffle, mId_GameplayMisc)

void QK_GS_Gameplay_Shuffle::fillSongEntryList()
{
    // Cleared before the database is looked up, so without a database the list ends up empty
    // instead of keeping old entries.
    m_songList.clear();
    if (QK_SongDatabase* songs = QK_SongDatabase::getptr())
        songs->fillSongEntryList(m_songList, 1, 0, 0, SongVersion_Any, SongGameModeStatus(4), 0, 0);
}

void QK_GS_Gameplay_Shuffle::setupStateChains()
{
    QK_GS_Gameplay_Base_SongList::setupStateChains();
    QK_ScenesBatch* batch = getGameplayBatch(this);
    // This chain is the shuffle's own addition; it has to exist before a state is added to it
    // further down.
    addStateChain("LeaveQuit");
    addStateToChain("Init", new (MemoryId::mId_GameplayMisc) QK_GSS_LoadSongList());
    addStateToChain("Init", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_LoadMapSongList(batch));
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_Gameplay_Prepare_Base());
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_ShowCursor(0));
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    // The order matters: the HUD goes up before the song state, comes down after it, and the
    // screen is deactivated last.
    addStateToChain("ActiveMainLoop",
                    new (MemoryId::mId_GameplayMisc) QK_GSS_ProcessConnection(EGSS_PC_Mode_Activate, "hud", 1));
    addStateToChain("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_Gameplay_Shuffle());
    addStateToChain("ActiveMainLoop",
                    new (MemoryId::mId_GameplayMisc) QK_GSS_ProcessConnection(EGSS_PC_Mode_Deactivate, "hud", 1));
    addStateToChain("ActiveMainLoop",
                    new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Deactivate));
    // "previous" is activated before the screen unprepares, which brings the transition screen
    // back for another song.
    addStateToChain("Leave",
                    new (MemoryId::mId_GameplayMisc) QK_GSS_ProcessConnection(EGSS_PC_Mode_Activate, "previous", 1));
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Unprepare));
    // No connection is activated here, so quitting does not bring the transition screen back.
    addStateToChain("LeaveQuit", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Unprepare));
    addSongUnprepareStates(batch);
}

} // namespace QAN
