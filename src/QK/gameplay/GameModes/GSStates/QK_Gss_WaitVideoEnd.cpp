/*
 * Registers the screen's module for the movie-end event in init and unregisters it in terminate,
 * so both calls must find the same module for the registration to be undone. The event handler
 * only raises a flag, which the next process call turns into success. A press on pad 0 also ends
 * the wait once enough time has been summed.
 */
#include "QK/gameplay/GameModes/GSStates/QK_Gss_WaitVideoEnd.h"

#include "QK/gameplay/GameModes/GameModules/QK_GameModule.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"
#include "engine/events/EngineEvents.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/singleton/Singletons.h"

namespace QAN
{

namespace
{
QK_GameModule* moduleOf(const QK_GameScreen* screen)
{
    // Null without a screen, and init and terminate then leave the event manager alone.
    return screen ? screen->getCurrentGMAttach().m_gameModule : nullptr;
}
} // namespace

EGSState_ReturnValue QK_Gss_WaitVideoEnd::init()
{
    EventManager* events = Singletons::get()->m_EventManager;
    if (QK_GameModule* module = moduleOf(m_gameScreen); events && module)
        events->registerEvent(EventMovieEnd::GetClassCRCStatic(), module);
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_Gss_WaitVideoEnd::terminate()
{
    EventManager* events = Singletons::get()->m_EventManager;
    if (QK_GameModule* module = moduleOf(m_gameScreen); events && module)
        events->unregisterEvent(EventMovieEnd::GetClassCRCStatic(), module);
    return EGSState_ReturnSuccess;
}

void QK_Gss_WaitVideoEnd::processEvent(Event* event)
{
    if (event && event->IsClassCRC(EventMovieEnd::GetClassCRCStatic()))
        m_videoEnded = 1;
}

EGSState_ReturnValue QK_Gss_WaitVideoEnd::process(f32 dt)
{
    if (m_videoEnded)
        return EGSState_ReturnSuccess;
    // Summed from dt, so time counts only in calls that process this state.
    m_timeElapsed += dt;
    if (m_skipable && m_timeElapsed >= m_timeToSkip && QK_GSState::anyPadJustPressed(1))
        return EGSState_ReturnSuccess;
    return EGSState_ReturnRunning;
}

} // namespace QAN
