/*
 * Fills the state chains of a game screen, so that the screen can go from init to unprepare
 * without chain code of its own. setupGvxPlainChains has the base make its chains and hands over
 * to addGvxPlainStates; setupGvxSceneChains makes one scene batch and shares it between the states
 * that load, show and hide it. Given a main loop, both layouts put a deactivate action behind it,
 * and both end the leave chain with an unprepare action.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_Screens.h"

#include "QK/gameplay/GameModes/GSStates/QK_GSS_ActivateScenes.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoNextScreenStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_LoadScenes.h"
#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ScreenAction.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModuleEvent_GVX.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "core/memory/Memory.h"

namespace QAN
{


void setupGvxPlainChains(QK_GameScreen& screen, QK_GSState* mainLoop)
{
    // The qualified name picks this base version even where the screen's class overrides
    // setupStateChains; an override that calls this helper would otherwise end up calling itself.
    screen.QK_GameScreen::setupStateChains();
    addGvxPlainStates(screen, mainLoop);
}

void addGvxPlainStates(QK_GameScreen& screen, QK_GSState* mainLoop)
{
    // The screen owns a state only once addStateToChain has accepted it. A refused one is deleted
    // here, so a state must be fully set up before add and not touched after it.
    auto add = [&screen](const char* chain, QK_GSState* state) {
        if (!screen.addStateToChain(chain, state))
            deleteCategory(state);
    };
    add("Init", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    add("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    add("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    // The deactivate action is tied to the main loop state: added alone, it would have nothing in
    // front of it to wait for.
    if (mainLoop)
    {
        add("ActiveMainLoop", mainLoop);
        add("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Deactivate));
    }
    add("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Unprepare));
    add("Unprepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
}

void setupGvxSceneChains(QK_GameScreen& screen, const char* batchName, const char* uiScene, int fullLoad,
                         std::initializer_list<QK_GSState*> mainLoop)
{
    QK_ScenesBatch* batch = screen.createSceneBatch<QK_ScenesBatch>(batchName, View::MASKID_ALL, fullLoad);
    auto* load = new (MemoryId::mId_GameplayMisc) QK_GSS_LoadScenes(batch);
    const QK_GameManager* game = QK_GameManager::getptr();
    // Without a game manager or a config template the load state gets no path, but the batch and
    // the chains are still built.
    if (const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr)
        load->addScenePath(config->getUiScene(uiScene));
    // Init holds this state alone, with no QK_GSS_GotoNextScreenStatus behind it, so the load
    // state itself carries the status to reach.
    load->m_statusOnLoad = EGSStatus_InitReady;
    auto add = [&screen](const char* chain, QK_GSState* state) {
        if (!screen.addStateToChain(chain, state))
            deleteCategory(state);
    };
    add("Init", load);
    add("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    auto* show = new (MemoryId::mId_GameplayMisc) QK_GSS_ActivateScenes(1);
    show->addSceneBatch(batch);
    add("Enter", show);
    add("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    for (QK_GSState* state : mainLoop)
        add("ActiveMainLoop", state);
    add("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Deactivate));
    // Works on the same batch as `show`, and stands before the unprepare action so that the scenes
    // are hidden first.
    auto* hide = new (MemoryId::mId_GameplayMisc) QK_GSS_ActivateScenes(0);
    hide->addSceneBatch(batch);
    add("Leave", hide);
    add("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Unprepare));
    add("Unprepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
}

} // namespace QAN
