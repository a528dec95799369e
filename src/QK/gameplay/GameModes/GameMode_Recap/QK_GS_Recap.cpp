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
    auto* load = new (MemoryId::mId_GameplayMisc) QK_GSS_LoadScenes(getSceneBatchAt(0));
    const QK_GameManager* game = QK_GameManager::getptr();
    if (const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr)
        load->addScenePath(config->getUiScene("recap"));
    load->m_statusOnLoad = EGSStatus_InitReady;
    addStateToChain("Init", load);
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_AvatarManagerMode(Avatar_GameMode_Recap));
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_EnterPage(1));
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    addStateToChain("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_Recap());
    addStateToChain("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Deactivate));
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_AvatarManagerMode(Avatar_GameMode_None));
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ExitPage(0.0f));
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Unprepare));
    addStateToChain("Unprepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
}

} // namespace QAN
