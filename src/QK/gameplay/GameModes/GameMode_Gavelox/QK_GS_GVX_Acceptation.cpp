#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Acceptation.h"

#include "QK/gameplay/GameModes/GSStates/QK_GSS_ActivateScenes.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoNextScreenStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_LoadScenes.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ScreenAction.h"
#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_GVX_Acceptation, mId_GameplayMisc)

void QK_GS_GVX_Acceptation::setupStateChains()
{
    QK_GS_Gameplay_Base::setupStateChains();
    QK_ScenesBatch* batch = createSceneBatch<QK_ScenesBatch>("GVX_Acceptation", View::MASKID_ALL, 0);
    auto* load = new (MemoryId::mId_GameplayMisc) QK_GSS_LoadScenes(batch);
    const QK_GameManager* game = QK_GameManager::getptr();
    if (const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr)
        load->addScenePath(config->getUiScene("gvx_loading"));
    load->m_statusOnLoad = EGSStatus_InitReady;
    auto add = [this](const char* chain, QK_GSState* state) {
        if (!addStateToChain(chain, state))
            deleteCategory(state);
    };
    add("Init", load);
    add("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    auto* show = new (MemoryId::mId_GameplayMisc) QK_GSS_ActivateScenes(1);
    show->addSceneBatch(batch);
    add("Enter", show);
    add("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    add("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_GVX_Acceptation());
    add("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Deactivate));
    auto* hide = new (MemoryId::mId_GameplayMisc) QK_GSS_ActivateScenes(0);
    hide->addSceneBatch(batch);
    add("Leave", hide);
    add("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Unprepare));
    add("Unprepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
}

} // namespace QAN
