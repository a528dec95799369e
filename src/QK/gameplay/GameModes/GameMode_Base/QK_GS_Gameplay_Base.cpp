/*
 * Lays out the state chains a song screen runs through, from loading to unloading. A screen built
 * on this class first gets its batch from createSceneBatches, then its chains from
 * setupStateChains, and adds the song's own part with addSingleSongChains or the smaller helpers.
 * States run in the order they are appended to a chain, so the order of the calls here is the
 * order of play. The gameplay batch links the stages: the map is loaded into it on "Prepare" and
 * its scenes are dropped on "Unprepare".
 */
#include "QK/gameplay/GameModes/GameMode_Base/QK_GS_Gameplay_Base.h"

#include "QK/gameplay/GameModes/GSStates/QK_GSS_ChangeRichPresence.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoNextScreenStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ProcessConnection.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ScreenAction.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ShowCursor.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_UnloadScenes.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_Gameplay_Prepare_Base.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_Gameplay_Unprepare_Base.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_LoadMap.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_ScenesBatch_Gameplay.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_Gameplay_Base, mId_Serialization)

void QK_GS_Gameplay_Base::createFlowConnections(QK_GM_FlowNode* node)
{
    // The base gets its turn even with a null node; only the two connections below need the check.
    QK_GameScreen::createFlowConnections(node);
    if (!node)
        return;
    node->addConnection(StringID("hud"));
    node->addConnection(StringID("pause"));
}

void QK_GS_Gameplay_Base::createSceneBatches()
{
    // Must stay the first batch created here, since getGameplayBatch looks it up by index 0 and
    // not by name.
    createSceneBatch<QK_ScenesBatch_Gameplay>(GAMEPLAY_BATCH, View::MASKID_ALL, 1);
}

void QK_GS_Gameplay_Base::setupStateChains()
{
    // The base chains come first. The rich presence state then sits in "Enter" ahead of whatever
    // addSongPlayChains appends to that chain later, so the move to the next status stays last.
    QK_GameScreen::setupStateChains();
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_ChangeRichPresence(ERichPresence_Dancing));
}

void QK_GS_Gameplay_Base::addSongUnprepareStates(QK_ScenesBatch* batch)
{
    // A null batch gives an empty list, not a list holding null; the chain is still built in full
    // and its unload state simply has no batch to work on.
    vector<QK_ScenesBatch*> batches;
    if (batch)
        batches.push_back(batch);
    addSongUnprepareStates(batches);
}

void QK_GS_Gameplay_Base::addSongUnprepareStates(const vector<QK_ScenesBatch*>& batches)
{
    // The song's bookkeeping goes before the scenes do, and the status moves on only after both,
    // so the order of these three states matters.
    addStateToChain("Unprepare", new (MemoryId::mId_GameplayMisc) QK_GSS_Gameplay_Unprepare_Base());
    auto* unload = new (MemoryId::mId_GameplayMisc) QK_GSS_UnloadScenes();
    for (QK_ScenesBatch* batch : batches)
        if (batch)
            unload->m_sceneBatches.push_back(batch);
    addStateToChain("Unprepare", unload);
    addStateToChain("Unprepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
}

void QK_GS_Gameplay_Base::addSingleSongChains(QK_GSState* running, QK_GSState* beforeHud, QK_GSState* afterRunning)
{
    // Read while the chains are being built, so the batches must exist before this is called.
    QK_ScenesBatch* batch = getGameplayBatch(this);
    addStateToChain("Init", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    setChainStartingStatus("Prepare", EGSStatus_Prepare, 1);
    // The map has to be in the batch before the gameplay preparation can work on it.
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_LoadMap(batch));
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_Gameplay_Prepare_Base());
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    addSongPlayChains(running, beforeHud, afterRunning);
    addSongUnprepareStates(batch);
}

void QK_GS_Gameplay_Base::addSongPlayChains(QK_GSState* running, QK_GSState* beforeHud, QK_GSState* afterRunning)
{
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    if (beforeHud)
        addStateToChain("ActiveMainLoop", beforeHud);
    addStateToChain("ActiveMainLoop",
                    new (MemoryId::mId_GameplayMisc) QK_GSS_ProcessConnection(EGSS_PC_Mode_Activate, "hud", 1));
    addStateToChain("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_ShowCursor(0));
    // Unlike the two optional states around it, `running` is added without a null check, so a
    // caller must supply it.
    addStateToChain("ActiveMainLoop", running);
    if (afterRunning)
        addStateToChain("ActiveMainLoop", afterRunning);
    addStateToChain("ActiveMainLoop",
                    new (MemoryId::mId_GameplayMisc) QK_GSS_ProcessConnection(EGSS_PC_Mode_Deactivate, "hud", 1));
    addStateToChain("ActiveMainLoop",
                    new (MemoryId::mId_GameplayMisc) QK_GSS_ProcessConnection(EGSS_PC_Mode_Activate, "next", 1));
    addStateToChain("ActiveMainLoop",
                    new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Deactivate));
    // Leaving ends by asking for the unprepare, which is what the "Unprepare" chain answers.
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Unprepare));
}

QK_ScenesBatch* QK_GS_Gameplay_Base::getGameplayBatch(const QK_GameScreen* screen)
{
    return screen ? screen->getSceneBatchAt(0) : nullptr;
}

} // namespace QAN
