/*
 * Holds the flow between two songs until the one behind "next" is ready. Init, Prepare, Enter and
 * Unprepare pass straight on, as the screen has nothing of its own to load; the work is the wait
 * and the handover in ActiveMainLoop.
 */
#include "QK/gameplay/GameModes/GameMode_Shuffle/QK_GS_Gameplay_Shuffle_Transition.h"

#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoNextScreenStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ProcessConnection.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ScreenAction.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_WaitConnectionStatus.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_Gameplay_Shuffle_Transition, mId_GameplayMisc)

void QK_GS_Gameplay_Shuffle_Transition::setupStateChains()
{
    QK_GameScreen::setupStateChains();
    for (const char* chain : {"Init", "Prepare", "Enter"})
        addStateToChain(chain, new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    // The wait must come before the activation below, or "next" would be activated before its song
    // is prepared. The screen steps down after the handover.
    addStateToChain("ActiveMainLoop", new (MemoryId::mId_GameplayMisc)
                                              QK_GSS_WaitConnectionStatus(EFlowNodeStatus_PrepareReady, "next"));
    addStateToChain("ActiveMainLoop",
                    new (MemoryId::mId_GameplayMisc) QK_GSS_ProcessConnection(EGSS_PC_Mode_Activate, "next", 1));
    addStateToChain("ActiveMainLoop",
                    new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Deactivate));
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Unprepare));
    addStateToChain("Unprepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
}

} // namespace QAN
