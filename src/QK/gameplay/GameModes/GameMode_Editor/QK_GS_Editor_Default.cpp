/*
 * Sets up the screen that runs the map and lends it the module's batch. Prepare adds the batch to
 * the screen's list, and terminate and destroy empty that list again, so ownership stays with the
 * module. Entering waits for the HUD before the active loop starts the default state.
 */
#include "QK/gameplay/GameModes/GameMode_Editor/QK_GS_Editor_Default.h"

#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoNextScreenStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ScreenAction.h"
#include "QK/gameplay/GameModes/GameMode_Editor/QK_GSS_Editor_Default.h"
#include "QK/gameplay/GameModes/GameMode_Editor/QK_GSS_Editor_EnterDefault.h"
#include "QK/gameplay/GameModes/GameMode_Editor/QK_GSS_Editor_LeaveDefault.h"
#include "QK/gameplay/GameModes/GameMode_Editor/QK_GameModule_Editor.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_Editor_Default, mId_Serialization)

void QK_GS_Editor_Default::createFlowConnections(QK_GM_FlowNode* node)
{
    if (!node)
        return;
    // The base version is not called: hud is meant to be the node's one connection, and clearing
    // first keeps repeated calls from adding it twice.
    node->clearConnections();
    node->addConnection(StringID("hud"));
}

void QK_GS_Editor_Default::setupStateChains()
{
    QK_GameScreen::setupStateChains();
    for (const char* chain : {"Init", "Prepare", "Unprepare"})
        addStateToChain(chain, new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    // Order matters: the wait for the HUD has to succeed before the next state moves the screen
    // on.
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_Editor_EnterDefault());
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    addStateToChain("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_Editor_Default());
    if (QK_GSStateChain* loop = getStatesChain(String8("ActiveMainLoop")))
        loop->m_looping = 1;
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_Editor_LeaveDefault());
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Unprepare));
}

bool QK_GS_Editor_Default::prepare(QK_GameModule* module, QK_GM_FlowNode* node)
{
    auto* editor = DynamicCast<QK_GameModule_Editor>(module);
    // Added only to an empty list, so preparing again does not list the batch twice, and before
    // the base prepare, which then sees it.
    if (m_sceneBatches.size() == 0 && editor && editor->m_sceneBatch)
        m_sceneBatches.push_back(editor->m_sceneBatch);
    return QK_GameScreen::prepare(module, node);
}

void QK_GS_Editor_Default::terminate()
{
    QK_GameScreen::terminate();
    // Emptied after the base terminate, which can still use the batch; the next prepare adds it
    // again.
    m_sceneBatches.clear();
}

void QK_GS_Editor_Default::destroy()
{
    // Never the module's batch.
    m_sceneBatches.clear();
    QK_GameScreen::destroy();
}

} // namespace QAN
