#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_Credits.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_EnterPage.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ExitPage.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoNextScreenStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_LoadScenes.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ScreenAction.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_UnloadScenes.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "core/memory/Memory.h"

namespace QAN
{

namespace
{
const char* const s_CreditsConnections[] = {nullptr};
} // namespace

QAN_IMPLEMENT_CREATION(QK_GS_Credits, mId_GameplayMisc)

QK_GS_Credits::QK_GS_Credits() : QK_GS_MenuPage("Credit", "creditpage", "NONE", s_CreditsConnections, 0) {}

void QK_GS_Credits::setupStateChains()
{
    QK_GS_Page::setupStateChains();
    addStateToChain("Init", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    auto* load = new (MemoryId::mId_GameplayMisc) QK_GSS_LoadScenes(getSceneBatchAt(0));
    const QK_GameManager* game = QK_GameManager::getptr();
    if (const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr)
        load->addScenePath(config->getUiScene(m_sceneKey));
    addStateToChain("Prepare", load);
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_EnterPage(m_delayActivation));
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    addStateToChain("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_UpdateCredits());
    addStateToChain("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Deactivate));
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ExitPage(0.0f));
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Unprepare));
    auto* unload = new (MemoryId::mId_GameplayMisc) QK_GSS_UnloadScenes();
    unload->m_sceneBatches.push_back(getSceneBatchAt(0));
    addStateToChain("Unprepare", unload);
    addStateToChain("Unprepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
}

void QK_GSS_UpdateCredits::processEvent(Event* event)
{
    const auto* ui = event && event->IsClassCRC(QK_UIEventBase::GetClassCRCStatic())
                             ? static_cast<const QK_UIEventBase*>(event)
                             : nullptr;
    if (ui && ui->m_Tag == QK_UIEventBase::s_CreditsFinished)
    {
        goBack();
        return;
    }
    QK_GSS_UpdatePage::processEvent(event);
}

} // namespace QAN
