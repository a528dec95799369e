/*
 * Runs a classic song inside a workout, adding the workout timer and a skip button to the classic
 * song state. The timer runs from init() to terminate(), which also moves the playlist on; the
 * remaining work is left to the classic state.
 */
#include "QK/gameplay/GameModes/GameMode_Sweat/QK_GS_Gameplay_Sweat.h"

#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"
#include "QK/gameplay/Managers/QK_SweatManager.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_Gameplay_Sweat, mId_Serialization)

EGSState_ReturnValue QK_GSS_Sweat_Gameplay::init()
{
    if (QK_SweatManager* sweat = QK_SweatManager::getptr())
    {
        // Active and paused are separate conditions: a timer left active but paused by the
        // previous song's terminate() just needs resuming.
        if (!sweat->isTimerActive())
            sweat->setTimerActive(true);
        if (sweat->isTimerPaused())
            sweat->pauseTimer(false);
    }
    return QK_GSS_Gameplay_Classic::init();
}

// Start ends the state at once, without running the classic update for that frame.
EGSState_ReturnValue QK_GSS_Sweat_Gameplay::process(f32 dt)
{
    if (InputAdapter* input = InputAdapter::getptr())
    {
        // The game's input environment, the one the states read pads in.
        PressStatus buttons[JOY_MAX_BUT] = {};
        input->getGamePadButtons(3, 0, buttons, JOY_MAX_BUT);
        // Skipping waits for the music and for the way in to be over.
        if (buttons[m_joyButton_Start] == JustPressed && m_musicIsStarted && isTransitionOver())
            return EGSState_ReturnSuccess;
    }
    return QK_GSS_Gameplay_Classic::process(dt);
}

EGSState_ReturnValue QK_GSS_Sweat_Gameplay::terminate()
{
    if (QK_SweatManager* sweat = QK_SweatManager::getptr())
    {
        // Runs however the song ended, so a skipped song moves the playlist on just like one
        // played to its end.
        sweat->playlistNext();
        if (!sweat->isTimerPaused())
            sweat->pauseTimer(true);
    }
    return QK_GSS_Gameplay_Classic::terminate();
}

void QK_GS_Gameplay_Sweat::createFlowConnections(QK_GM_FlowNode* node)
{
    QK_GS_Gameplay_Base::createFlowConnections(node);
    if (node)
        node->addConnection(StringID("Recap"));
}

void QK_GS_Gameplay_Sweat::setupStateChains()
{
    QK_GS_Gameplay_Base::setupStateChains();
    // The base builds its chains first; the workout state then takes the song's place in the
    // single-song chains.
    addSingleSongChains(new (MemoryId::mId_GameplayMisc) QK_GSS_Sweat_Gameplay());
}

} // namespace QAN
