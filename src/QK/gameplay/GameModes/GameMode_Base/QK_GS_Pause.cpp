/*
 * Assembles the pause menu's chains around the state that waits for the player's choice. The scene
 * is loaded on "Init" and "Prepare" does nothing but move on, so the costly work is over before a
 * pause is asked for. "Enter" raises the pause level, changes the music and opens the page; the
 * two ways out each close the page and lower the level again. Whatever "Enter" raises must be
 * undone in both of them, because only one runs.
 */
#include "QK/gameplay/GameModes/GameMode_Base/QK_GS_Pause.h"

#include "QK/gameplay/GameModes/GSStates/QK_GSS_ChangeMusic.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_EnterPage.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ExitPage.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoNextScreenStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_LoadScenes.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_PauseLevel.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ProcessConnection.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ScreenAction.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ShowCursor.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_Pause.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_Pause, mId_Serialization)

QK_GS_Pause::QK_GS_Pause()
{
    // The menu it shows is the game's menu pause: at any lower level the
    // screen would stand still in the very pause it opens.
    m_updateGamePauseLevel = GamePauseLevel_MENU;
}

void QK_GS_Pause::createSceneBatches()
{
    // Created under the same name that setupStateChains looks it up by when it builds the load
    // state.
    createSceneBatch<QK_ScenesBatch>(PAUSE_BATCH, View::MASKID_ALL, 0);
}

void QK_GS_Pause::setupStateChains()
{
    QK_GS_Page::setupStateChains();
    auto* load = new (MemoryId::mId_GameplayMisc) QK_GSS_LoadScenes(getSceneBatch<QK_ScenesBatch>(String8(PAUSE_BATCH)));
    const QK_GameManager* game = QK_GameManager::getptr();
    // With no game manager or configuration the load state is still added, only without a scene
    // path, so the chain keeps its shape.
    if (const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr)
        load->addScenePath(config->getUiScene("pause"));
    // The load state carries the status to reach once its scenes are in; the state after it then
    // moves the screen on.
    load->m_statusOnLoad = EGSStatus_InitReady;
    addStateToChain("Init", load);
    addStateToChain("Init", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    // Every gameplay screen prepares its pause ahead, so the pause must be
    // ready without pausing anything: the menu pause level goes up when the
    // pause opens, not when it is prepared.
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    // The level goes up before the music and the page, so the song is already held when the menu
    // appears.
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_PauseLevel(1, GamePauseLevel_MENU));
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_ChangeMusic(QK_GSS_ChangeMusic::MenuMusic_Pause));
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_EnterPage(1));
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    addStateToChain("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_Pause());
    // Reached when the choice state above has finished; the deactivation then sends the screen
    // into one of its leave chains.
    addStateToChain("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Deactivate));
    // The one chain this method creates by name before filling it; the others are only added to.
    addStateChain("ToGame");
    addStateToChain("ToGame", new (MemoryId::mId_GameplayMisc) QK_GSS_ShowCursor(0));
    addStateToChain("ToGame", new (MemoryId::mId_GameplayMisc) QK_GSS_ExitPage(-1.0f));
    addStateToChain("ToGame", new (MemoryId::mId_GameplayMisc) QK_GSS_ChangeMusic(QK_GSS_ChangeMusic::MenuMusic_NoMusic));
    // Lowered after the page has closed and the menu music has stopped, so the song does not run
    // on under the menu. It matches the raise on "Enter".
    addStateToChain("ToGame", new (MemoryId::mId_GameplayMisc) QK_GSS_PauseLevel(0, GamePauseLevel_MENU));
    addStateToChain("ToGame", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    // "next" is activated first, while the menu pause level is still up; the page closes and the
    // level drops only after that.
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ProcessConnection(EGSS_PC_Mode_Activate, "next", 1));
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ExitPage(0.0f));
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_PauseLevel(0, GamePauseLevel_MENU));
    // Only this way out asks for the unprepare. The way back to the song has no such state, as the
    // same pause may be opened again.
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Unprepare));
    addStateToChain("Unprepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
}

} // namespace QAN
