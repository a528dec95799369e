/*
 * Builds the recap screen as chains of states, one chain for each phase from Init to Unprepare.
 * setupStateChains adds them on top of the base page's chains through addRecapPageChains, which
 * takes the screen, batch and scene name as arguments so that other pages can use the same layout.
 * States are added in the order in which they are meant to run.
 */
#include "QK/gameplay/GameModes/GameMode_Recap/QK_GS_Recap.h"

#include "QK/gameplay/GameModes/GSStates/QK_GSS_AvatarManagerMode.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_EnterPage.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ExitPage.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoNextScreenStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_LoadScenes.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ScreenAction.h"
#include "QK/gameplay/GameModes/GameMode_Recap/QK_GSS_Recap.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_Recap, mId_GameplayMisc)

void QK_GS_Recap::createSceneBatches()
{
    createSceneBatch<QK_ScenesBatch>("Recap", View::MASKID_ALL, 0);
}

void QK_GS_Recap::setupStateChains()
{
    QK_GS_Page::setupStateChains();
    addRecapPageChains(*this, getSceneBatchAt(0), "recap");
}

// A null recap means the standard QK_GSS_Recap, and a null enterFirst adds no extra state.
void QK_GS_Recap::addRecapPageChains(QK_GS_Page& screen, QK_ScenesBatch* batch, const char* uiScene,
                                     QK_GSState* recap, QK_GSState* enterFirst)
{
    auto* load = new (MemoryId::mId_GameplayMisc) QK_GSS_LoadScenes(batch);
    const QK_GameManager* game = QK_GameManager::getptr();
    // Without a game manager or its configuration the load state is still added, just with no
    // scene path.
    if (const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr)
        load->addScenePath(config->getUiScene(uiScene));
    load->m_statusOnLoad = EGSStatus_InitReady;
    screen.addStateToChain("Init", load);
    screen.addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    // Added ahead of the other Enter states, so it comes before the avatar mode and the page
    // entry.
    if (enterFirst)
        screen.addStateToChain("Enter", enterFirst);
    screen.addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_AvatarManagerMode(Avatar_GameMode_Recap));
    screen.addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_EnterPage(1));
    screen.addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    // The recap state holds this chain until "next" is taken; the deactivation behind it then
    // moves the screen towards Leave.
    screen.addStateToChain("ActiveMainLoop", recap ? recap : new (MemoryId::mId_GameplayMisc) QK_GSS_Recap());
    screen.addStateToChain("ActiveMainLoop",
                           new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Deactivate));
    screen.addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_AvatarManagerMode(Avatar_GameMode_None));
    screen.addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ExitPage(0.0f));
    screen.addStateToChain("Leave",
                           new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Unprepare));
    screen.addStateToChain("Unprepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
}

} // namespace QAN
