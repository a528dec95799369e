/*
 * Runs the title screen as a series of state chains, one for each screen status from "Init" to
 * "Unprepare". The states of a chain follow each other in the order they are added, and the last
 * one moves the screen on. Meanwhile processEvent records the cursors' UI event in m_cursorsReady.
 * The scene batch has to exist before the chains are built, because the load state takes it by
 * index.
 */
#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_Start.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_BootSequenceInit.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ChangeMusic.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_EnterPage.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ExitPage.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoNextScreenStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_LoadScenes.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ScreenAction.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GSS_UpdateStart.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GSS_WaitGameReadyToStart.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GSS_WaitPressStart.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_Start, mId_GameplayMisc)

void QK_GS_Start::processEvent(Event* event)
{
    QK_GS_Page::processEvent(event);
    // The class is checked before the cast because every event of the module may come through
    // here, and the tag then picks one of the many plain UI events. The flag is only ever set
    // here, so an early event is not lost.
    if (event && event->IsClassCRC(QK_UIEventBase::GetClassCRCStatic()) &&
        static_cast<const QK_UIEventBase*>(event)->m_Tag == QK_UIEventBase::s_CursorsReady)
        m_cursorsReady = 1;
}

void QK_GS_Start::createSceneBatches()
{
    // This must stay the first batch: setupStateChains fetches it as number 0.
    createSceneBatch<QK_ScenesBatch>("Start", View::MASKID_ALL, 1);
}

void QK_GS_Start::createFlowConnections(QK_GM_FlowNode* node)
{
    QK_GS_Page::createFlowConnections(node);
    // "next" is the name the main module's table uses to link the title to the song selection.
    if (node)
        node->addConnection(StringID("next"));
}

void QK_GS_Start::setupStateChains()
{
    QK_GS_Page::setupStateChains();
    auto* load = new (MemoryId::mId_GameplayMisc) QK_GSS_LoadScenes(getSceneBatchAt(0));
    const QK_GameManager* game = QK_GameManager::getptr();
    // Without a manager or a configuration the load state is still chained, just with no scene
    // path, so "Init" keeps its shape.
    if (const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr)
        load->addScenePath(config->getUiScene("startpage"));
    load->m_statusOnLoad = EGSStatus_Init;
    addStateToChain("Init", load);
    addStateToChain("Init", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    // The save is read by the game manager's own start-up load on this host;
    // a second load here would only race it.
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_WaitCursorsReady());
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_WaitGameReadyToStart());
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    // The boot steps and the music request come before the page entry, and the move to the next
    // status comes last.
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_BootSequenceInit(EBootSequence_Max));
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_ChangeMusic(QK_GSS_ChangeMusic::MenuMusic_StartPage));
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_EnterPage(1));
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    addStateToChain("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_WaitPressStart());
    addStateToChain("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_UpdateStart());
    // Placed after the two start states, so the screen is deactivated only once they are done.
    addStateToChain("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Deactivate));
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ExitPage(0.0f));
    // "Leave" ends by asking for the unprepare instead of moving to the next status like the
    // chains before it.
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Unprepare));
    addStateToChain("Unprepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
}

} // namespace QAN
