/*
 * Builds a map-playing screen almost wholly from ready-made states. Init, Prepare, Enter and
 * Unprepare each hold a single state that moves the screen on, so the work falls to two chains of
 * the active phase: one autostarts the map, the other autoloads it. Leave then requests the
 * unprepare.
 */
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Generic.h"

#include "QK/gameplay/GameModes/GSStates/QK_GSS_AutoloadMap.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_AutostartMap.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoNextScreenStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ScreenAction.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_ScenesBatch_Gameplay.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_Generic, mId_Serialization)

void QK_GS_Generic::createFlowConnections(QK_GM_FlowNode* node)
{
    QK_GameScreen::createFlowConnections(node);
    if (node)
        node->addConnection(StringID("hud"));
}

void QK_GS_Generic::createSceneBatches()
{
    createSceneBatch<QK_ScenesBatch_Gameplay>("Gameplay_Generic", View::MASKID_ALL, 0);
}

void QK_GS_Generic::setupStateChains()
{
    // Must come first: apart from "ActiveAutoLoad", the chains filled below are not created in
    // this function.
    QK_GameScreen::setupStateChains();
    for (const char* chain : {"Init", "Prepare", "Enter", "Unprepare"})
        addStateToChain(chain, new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    addStateToChain("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_AutostartMap());
    // Set without a reorder: both active chains run in creation order until
    // the next reorder.
    setChainPriority("ActiveMainLoop", EGSStateChain_Prio_AboveNormal, 0);
    // A chain of its own lets the autoload state run beside the autostart state instead of waiting
    // for it to finish.
    addStateChain("ActiveAutoLoad");
    setChainStartingStatus("ActiveAutoLoad", EGSStatus_Active, 0);
    addStateToChain("ActiveAutoLoad", new (MemoryId::mId_GameplayMisc) QK_GSS_AutoloadMap());
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Unprepare));
}

} // namespace QAN
