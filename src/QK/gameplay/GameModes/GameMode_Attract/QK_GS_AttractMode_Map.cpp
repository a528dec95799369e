/*
 * Sets up the screen that plays a demonstration song: its exits on the flow node, the songs it may
 * draw, and the chains that load, prepare, run and leave. The song list comes from the database
 * and is then thinned by the map names in the configuration. Connections and chains are added to
 * what the base class sets up first. Once the song's state ends, the screen is deactivated, and
 * the leave chain which that state has bound decides how the screen goes out.
 */
#include "QK/gameplay/GameModes/GameMode_Attract/QK_GS_AttractMode_Map.h"

#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoNextScreenStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ProcessConnection.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ScreenAction.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ShowCursor.h"
#include "QK/gameplay/GameModes/GameMode_Attract/QK_GSS_AttractMode_Map.h"
#include "QK/gameplay/GameModes/GameMode_Attract/QK_GSS_AttractMode_Prepare.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_LoadMapSongList.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_LoadSongList.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "core/Log.h"
#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_AttractMode_Map, mId_GameplayMisc)

void QK_GS_AttractMode_Map::createFlowConnections(QK_GM_FlowNode* node)
{
    QK_GS_Gameplay_Base_SongList::createFlowConnections(node);
    if (!node)
        return;
    node->addConnection(StringID("transition"));
    node->addConnection(StringID("quit"));
}

void QK_GS_AttractMode_Map::removeSongs(QK_SongDatabaseEntryRefPtrList& list, const vector<String8>& excluded)
{
    // Survivors are gathered in a second list, so the first is not changed while it is being
    // walked. With maps A, B and C and B excluded, the result is A then C, in their old order.
    QK_SongDatabaseEntryRefPtrList kept;
    for (QK_SongDatabaseEntry* entry : list)
    {
        // An entry without a descriptor has no map name to compare and is kept.
        const QK_SongDescTemplate* desc = entry ? entry->getDescriptor() : nullptr;
        bool drop = false;
        for (u32 i = 0; desc && !drop && i < excluded.size(); ++i)
            drop = desc->getMapName() == excluded[i];
        if (!drop)
            kept.push_back(entry);
    }
    list = kept;
}

void QK_GS_AttractMode_Map::fillSongEntryList()
{
    // Emptied before the database is looked up, so a missing database gives an empty list and not
    // the songs of an earlier call.
    m_songList.clear();
    QK_SongDatabase* songs = QK_SongDatabase::getptr();
    if (!songs)
        return;
    // The mask 0x29 has three bits set, 0x20, 0x08 and 0x01, one for each accepted game mode.
    songs->fillSongEntryList(m_songList, SONG_GAME_MODES, 0, 0, SongVersion_Any, SongGameModeStatus(4), 0, 0);
    // Without a game manager or a configuration no song is dropped.
    const QK_GameManager* game = QK_GameManager::getptr();
    if (const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr)
        removeSongs(m_songList, config->m_b2bMaps);
    QAN_LOG_INFO("attract: %u songs to draw from", m_songList.size());
}

void QK_GS_AttractMode_Map::setupStateChains()
{
    QK_GS_Gameplay_Base_SongList::setupStateChains();
    QK_ScenesBatch* batch = getGameplayBatch(this);
    // This chain gets no starting status here: the song's state binds it to None in its init and
    // to Leave after a press.
    addStateChain("LeaveQuit");
    addStateToChain("Init", new (MemoryId::mId_GameplayMisc) QK_GSS_LoadSongList());
    addStateToChain("Init", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    setChainStartingStatus("Prepare", EGSStatus_Prepare, 1);
    // The map has to be loaded before the next state, whose init looks up the music track through
    // the screen's root scene.
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_LoadMapSongList(batch));
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_AttractMode_Prepare());
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_ShowCursor(0));
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    addStateToChain("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_AttractMode_Map());
    // Reached after a press as well as after the song's end, since the song's state succeeds in
    // both cases.
    addStateToChain("ActiveMainLoop",
                    new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Deactivate));
    // Leave activates its connection itself. LeaveQuit has no such step, because the song's state
    // has already activated quit by then.
    addStateToChain("Leave",
                    new (MemoryId::mId_GameplayMisc) QK_GSS_ProcessConnection(EGSS_PC_Mode_Activate, "transition", 1));
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Unprepare));
    addStateToChain("LeaveQuit", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Unprepare));
    // Takes the same batch that the Prepare chain loads the map into.
    addSongUnprepareStates(batch);
}

} // namespace QAN
