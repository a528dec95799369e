/*
 * Builds a screen that branches by chain. Its active loop waits for the map and reads its type,
 * which arms one of the leave chains, and then deactivates the screen. The armed chain activates
 * its matching flow connection and unprepares this screen.
 */
#include "QK/gameplay/GameModes/GameMode_Editor/QK_GS_Editor_MapType.h"

#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoNextScreenStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ProcessConnection.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ScreenAction.h"
#include "QK/gameplay/GameModes/GameMode_Editor/QK_GSS_Editor_MapType.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_Editor_MapType, mId_Serialization)

void QK_GS_Editor_MapType::createFlowConnections(QK_GM_FlowNode* node)
{
    // The base connections are kept and the two ways out are added to them; the names must match
    // those given to the QK_GSS_ProcessConnection states below.
    QK_GameScreen::createFlowConnections(node);
    if (!node)
        return;
    node->addConnection(StringID("defaultmap"));
    node->addConnection(StringID("song"));
}

void QK_GS_Editor_MapType::setupStateChains()
{
    QK_GameScreen::setupStateChains();
    // These two chains are this screen's own, so they must be added before a status or state is
    // given to them by name.
    addStateChain("LeaveToDefault");
    addStateChain("LeaveToSong");
    // None of the ways out starts on its own: the map type picks one.
    for (const char* chain : {"Leave", "LeaveToDefault", "LeaveToSong"})
        setChainStartingStatus(chain, EGSStatus_None, 1);
    for (const char* chain : {"Init", "Prepare", "Enter", "Unprepare"})
        addStateToChain(chain, new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    addStateToChain("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_Editor_MapType());
    // Must follow the map type state: the leave chain has to be armed before the screen starts to
    // leave.
    addStateToChain("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Deactivate));
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Unprepare));
    // The next screen's connection is activated first, and only then is this screen unprepared.
    addStateToChain("LeaveToDefault",
                    new (MemoryId::mId_GameplayMisc) QK_GSS_ProcessConnection(EGSS_PC_Mode_Activate, "defaultmap", 0));
    addStateToChain("LeaveToDefault", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Unprepare));
    addStateToChain("LeaveToSong",
                    new (MemoryId::mId_GameplayMisc) QK_GSS_ProcessConnection(EGSS_PC_Mode_Activate, "song", 0));
    addStateToChain("LeaveToSong", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Unprepare));
}

} // namespace QAN
