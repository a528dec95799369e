/*
 * Runs one song as a flow of five nodes: gameplay, pause, HUD, and two that lead to other modules.
 * The event registration and the flow setup are static and take the module as a parameter, so
 * other song modules can use them with their own flag, names and slots. The module listens from
 * init to terminate, and on activation it also counts certain classic songs in the tracking tags.
 */
#include "QK/gameplay/GameModes/GameMode_Classic/QK_GameModule_Gameplay_Classic.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/GameModes/GameMode_Classic/QK_GS_Gameplay_Classic.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeModule.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/GameModes/GameModules/QK_GameScreenMaker.h"
#include "QK/gameplay/Managers/QK_EventMoveFeedback.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_MoveInterface.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "core/memory/Memory.h"
#include "core/object/ClassCRC.h"
#include "online/tracking/QK_TrackingTagsCollection.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GameModule_Gameplay_Classic, mId_Serialization)

QK_GameModule_Gameplay_Classic::~QK_GameModule_Gameplay_Classic()
{
    // Does nothing after a normal terminate, since the flag is already down; it matters when the
    // module is destroyed without one.
    registerEvents(false);
}

void QK_GameModule_Gameplay_Classic::registerGameplayEvents(QK_GameModule* module, bool& registered, bool on)
{
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    QK_MoveInterface* moves = QK_MoveInterface::get();
    // Nothing is touched unless both managers exist, so the flag covers all four events together.
    // With either one missing it keeps its value and a later call can still do the work.
    if (!modules || !moves || on == registered)
        return;
    registered = on;
    // The move ratings reach the running state through the module's nodes.
    const u32 managerEvents[] = {QK_UIEventBase::GetClassCRCStatic(), QK_UIEventWidgetValidated::GetClassCRCStatic(),
                                 classCRC("QK_UIEventThumbnailSelected")};
    for (u32 crc : managerEvents)
    {
        if (on)
            modules->registerEvent(crc, module);
        else
            modules->unregisterEvent(crc, module);
    }
    if (on)
        moves->registerEvent(QK_EventMoveFeedback::GetClassCRCStatic(), module);
    else
        moves->unregisterEvent(QK_EventMoveFeedback::GetClassCRCStatic(), module);
}

void QK_GameModule_Gameplay_Classic::registerEvents(bool on)
{
    registerGameplayEvents(this, m_eventsRegistered, on);
}

void QK_GameModule_Gameplay_Classic::init()
{
    QK_GameModule::init();
    registerEvents(true);
}

void QK_GameModule_Gameplay_Classic::terminate()
{
    registerEvents(false);
    QK_GameModule::terminate();
}

void QK_GameModule_Gameplay_Classic::activate(int on)
{
    const QK_GameManager* game = QK_GameManager::getptr();
    // Null when the module is being deactivated, so a song is counted on the way in and not again
    // on the way out.
    const QK_SongDescTemplate* song = on && game ? game->getCurrentSongDescTemplate() : nullptr;
    const QK_SongDescTemplate::GameModeDesc* classic = song ? song->getGameModeDesc(SongGameMode_Classic) : nullptr;
    // Only songs with the lowest bit set in the classic mode's flags are counted: flags of 3 pass,
    // flags of 2 do not.
    if (classic && (classic->m_subFlags & 1u))
        if (QK_TrackingTagsCollection* tags = QK_TrackingTagsCollection::getptr())
        {
            // Difficulty 4 raises m_NUEXT, any other value raises m_NUALT, so a song adds to
            // exactly one of the two.
            if (song->m_difficulty == HARDEST_DIFFICULTY)
                *tags->tagPlayerRecap.m_NUEXT += 1;
            else
                *tags->tagPlayerRecap.m_NUALT += 1;
        }
    QK_GameModule::activate(on);
}

// Each value in `slots` is used twice, as the node's index and as the index of its name, so
// `names` must follow the caller's own slot order. The five values must be distinct and below
// ENode_Count; a repeated one would put two nodes in the same slot.
void QK_GameModule_Gameplay_Classic::setupSongFlow(QK_GameModule* module, QK_GameScreen* gameplay,
                                                   const char* const (&names)[ENode_Count],
                                                   const SongFlowSlots& slots)
{
    module->initFlowNodes(ENode_Count);
    module->setFlowNode(slots.gameplay, new (MemoryId::mId_GameplayMisc)
                                                QK_GM_FlowNodeScreen(names[slots.gameplay], module, gameplay));
    // The pause and HUD screens are the module manager's, shared by every
    // gameplay module; a slot whose screen is not built stays empty and its
    // connection answers as ready with no target.
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
    {
        if (QK_GameScreen* pause = modules->getCommonScreen(QK_GameModulesManager::ECommonGameScreen_Pause))
            module->setFlowNode(slots.pause,
                                new (MemoryId::mId_UI) QK_GM_FlowNodeScreen(names[slots.pause], module, pause));
        if (QK_GameScreen* hud = modules->getCommonScreen(QK_GameModulesManager::ECommonGameScreen_HUD))
        {
            auto* node = new (MemoryId::mId_UI) QK_GM_FlowNodeScreen(names[slots.hud], module, hud);
            // Set before the node joins the flow: the HUD is active from the start but is not
            // prepared automatically.
            node->setAutoPrepare(0);
            module->setFlowNode(slots.hud, node);
        }
    }
    module->setFlowNode(slots.quit, new (MemoryId::mId_GameplayMisc)
                                            QK_GM_FlowNodeModule(names[slots.quit], module, EGameModule_Recap, 0, 1));
    module->setFlowNode(slots.restart, new (MemoryId::mId_GameplayMisc) QK_GM_FlowNodeModule(
                                               names[slots.restart], module, EGameModule_MainMenu, 3, 0));
    // The nodes are all in place by now. Gameplay has three ways out, "next", "hud" and "pause",
    // while the restart node is reached only through the pause screen's own "next".
    module->connectFlowNodes(slots.gameplay, slots.quit, EGMFlowConnection_OneWay, "next", "previous");
    module->connectFlowNodes(slots.gameplay, slots.hud, EGMFlowConnection_OneWay, "hud", "previous");
    module->connectFlowNodes(slots.gameplay, slots.pause, EGMFlowConnection_OneWay, "pause", "previous");
    module->connectFlowNodes(slots.pause, slots.restart, EGMFlowConnection_OneWay, "next", "previous");
    module->getStartupConfig(0).addActiveNodeAtstart(slots.gameplay);
    module->getStartupConfig(0).addActiveNodeAtstart(slots.hud);
    module->applyStartupConfig(0);
}

void QK_GameModule_Gameplay_Classic::setupNodesFlow()
{
    // Same order as ENode, because the default slots are the enum values: slot 2 is ENode_HUD and
    // takes "Classic_HUD".
    static const char* const names[ENode_Count] = {"Classic_Gameplay", "Classic_Pause", "Classic_HUD",
                                                   "Classic_Quit", "Classic_Restart"};
    setupSongFlow(this, makeGameScreen<QK_GS_Gameplay_Classic>(), names);
}

} // namespace QAN
