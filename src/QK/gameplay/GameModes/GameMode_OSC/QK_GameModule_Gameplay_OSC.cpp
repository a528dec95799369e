/*
 * Runs the on-stage song on the classic module's flow and event set, adding its own gameplay
 * screen and a play count. The classic helpers keep their registration state in
 * m_eventsRegistered, which this module owns and passes to each call. Events are held from init to
 * terminate.
 */
#include "QK/gameplay/GameModes/GameMode_OSC/QK_GameModule_Gameplay_OSC.h"

#include "QK/gameplay/GameModes/GameMode_Classic/QK_GameModule_Gameplay_Classic.h"
#include "QK/gameplay/GameModes/GameMode_OSC/QK_GS_OSC_Gameplay.h"
#include "QK/gameplay/GameModes/GameModules/QK_GameScreenMaker.h"
#include "core/memory/Memory.h"
#include "online/tracking/QK_TrackingTagsCollection.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GameModule_Gameplay_OSC, mId_Serialization)

// The slots line up with the classic module's, whose flow builder lays out
// both graphs.
static_assert(u32(QK_GameModule_Gameplay_OSC::ENode_Count) == u32(QK_GameModule_Gameplay_Classic::ENode_Count) &&
              u32(QK_GameModule_Gameplay_OSC::ENode_PauseQuit) == u32(QK_GameModule_Gameplay_Classic::ENode_Restart));

// Covers a module destroyed without terminate; the flag tells the helper whether anything is still
// registered.
QK_GameModule_Gameplay_OSC::~QK_GameModule_Gameplay_OSC()
{
    QK_GameModule_Gameplay_Classic::registerGameplayEvents(this, m_eventsRegistered, false);
}

void QK_GameModule_Gameplay_OSC::init()
{
    QK_GameModule::init();
    QK_GameModule_Gameplay_Classic::registerGameplayEvents(this, m_eventsRegistered, true);
}

void QK_GameModule_Gameplay_OSC::terminate()
{
    // Events go before the base terminates, the reverse of init.
    QK_GameModule_Gameplay_Classic::registerGameplayEvents(this, m_eventsRegistered, false);
    QK_GameModule::terminate();
}

void QK_GameModule_Gameplay_OSC::activate(int on)
{
    // Every activation counts, a replay of the mode included.
    if (on)
        if (QK_TrackingTagsCollection* tags = QK_TrackingTagsCollection::getptr())
            *tags->tagPlayerRecap.m_NUOSC += 1;
    QK_GameModule::activate(on);
}

void QK_GameModule_Gameplay_OSC::setupNodesFlow()
{
    // Indexed by ENode. No slots are passed to the builder, so this order has to stay the classic
    // one.
    static const char* const names[ENode_Count] = {"OSC_Gameplay", "OSC_Pause", "OSC_HUD", "OSC_Quit",
                                                   "OSC_PauseQuit"};
    QK_GameModule_Gameplay_Classic::setupSongFlow(this, makeGameScreen<QK_GS_OSC_Gameplay>(), names);
}

} // namespace QAN
