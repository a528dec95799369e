/*
 * Builds the chains of a screen that loads one scene, enters its page, then holds in its main loop
 * until the battle-end event arrives. QK_GSS_TransitionBattle does the holding: processEvent sets
 * a flag and process reads it, so the loop moves on at the next process call and not inside the
 * event's delivery. The states after it deactivate the screen, exit the page and unprepare.
 */
#include "QK/gameplay/GameModes/GameMode_Battle/QK_GS_Transition_Battle.h"

#include "QK/gameplay/GameModes/GSStates/QK_GSS_EnterPage.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ExitPage.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoNextScreenStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_LoadScenes.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ScreenAction.h"
#include "QK/gameplay/GameModes/GameMode_Battle/QK_GameModuleEvent_Battle.h"
#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_Transition_Battle, mId_GameplayMisc)

void QK_GS_Transition_Battle::createSceneBatches()
{
    createSceneBatch<QK_ScenesBatch>("Transition_Battle", View::MASKID_ALL, 0);
}

void QK_GS_Transition_Battle::setupStateChains()
{
    QK_GS_Page::setupStateChains();
    auto* load = new (MemoryId::mId_GameplayMisc) QK_GSS_LoadScenes(getSceneBatchAt(0));
    const QK_GameManager* game = QK_GameManager::getptr();
    // Without a game manager or a config the load state still joins the chain, only with no scene
    // path, so the chains keep the same shape.
    if (const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr)
        load->addScenePath(config->getUiScene("transition_battle"));
    load->m_statusOnLoad = EGSStatus_InitReady;
    addStateToChain("Init", load);
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_Prepare_Transition_Battle());
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_EnterPage(1));
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    // Has to stand ahead of the deactivate state: in the other order the screen would leave while
    // the battle was still running.
    addStateToChain("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_TransitionBattle());
    addStateToChain("ActiveMainLoop",
                    new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Deactivate));
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ExitPage(0.0f));
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Unprepare));
    addStateToChain("Unprepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
}

EGSState_ReturnValue QK_GSS_TransitionBattle::init()
{
    // Clears what an earlier run left behind; a flag still at 1 would end the next main loop on
    // its first process call.
    m_battleIsOver = 0;
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_TransitionBattle::process(f32)
{
    return m_battleIsOver ? EGSState_ReturnSuccess : EGSState_ReturnRunning;
}

void QK_GSS_TransitionBattle::processEvent(Event* event)
{
    if (DynamicCast<QK_GameModuleEvent_Battle_Call_BattleEnd>(event))
        m_battleIsOver = 1;
}

} // namespace QAN
