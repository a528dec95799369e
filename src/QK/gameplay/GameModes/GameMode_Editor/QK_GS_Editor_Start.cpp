/*
 * Builds the editor's first step: wait for a map request and start its loading, then open two
 * connections. One leads to the screen that reads the map type, the other to the one that watches
 * for further requests. The screen then deactivates itself and unprepares on leaving.
 */
#include "QK/gameplay/GameModes/GameMode_Editor/QK_GS_Editor_Start.h"

#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoNextScreenStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ProcessConnection.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ScreenAction.h"
#include "QK/gameplay/GameModes/GameMode_Editor/QK_GSS_Editor_Start.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_Editor_Start, mId_Serialization)

void QK_GS_Editor_Start::createFlowConnections(QK_GM_FlowNode* node)
{
    QK_GameScreen::createFlowConnections(node);
    if (!node)
        return;
    node->addConnection(StringID("mapType"));
    node->addConnection(StringID("check"));
}

void QK_GS_Editor_Start::setupStateChains()
{
    QK_GameScreen::setupStateChains();
    for (const char* chain : {"Init", "Prepare", "Enter", "Unprepare"})
        addStateToChain(chain, new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    addStateToChain("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_Editor_Start());
    // Both connections come after the start state, which has consumed the request by then. Were
    // check opened earlier, it could see that same request and restart the editor.
    addStateToChain("ActiveMainLoop",
                    new (MemoryId::mId_GameplayMisc) QK_GSS_ProcessConnection(EGSS_PC_Mode_Activate, "mapType", 0));
    addStateToChain("ActiveMainLoop",
                    new (MemoryId::mId_GameplayMisc) QK_GSS_ProcessConnection(EGSS_PC_Mode_Activate, "check", 0));
    addStateToChain("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Deactivate));
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Unprepare));
}

} // namespace QAN
