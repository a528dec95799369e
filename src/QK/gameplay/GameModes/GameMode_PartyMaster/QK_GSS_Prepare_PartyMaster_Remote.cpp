/*
 * Tests readiness before asking, so the replies to one call's registration request let a later
 * call succeed.
 */
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GSS_Prepare_PartyMaster_Remote.h"

#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GS_PartyMaster_Remote.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_Prepare_PartyMaster_Remote::init()
{
    m_gameScreenRemote = DynamicCast<QK_GS_PartyMaster_Remote>(m_gameScreen);
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_Prepare_PartyMaster_Remote::process(f32)
{
    // A screen of another type leaves this pointer null, and the state then keeps running without
    // asking.
    if (!m_gameScreenRemote)
        return EGSState_ReturnRunning;
    if (m_gameScreenRemote->isRemoteReady())
        return EGSState_ReturnSuccess;
    m_gameScreenRemote->askForComponentsRegistration();
    return EGSState_ReturnRunning;
}

} // namespace QAN
