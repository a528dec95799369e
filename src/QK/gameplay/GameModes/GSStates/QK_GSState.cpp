#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"

namespace QAN
{

EGSState_ReturnValue QK_GSState::cancel()
{
    m_status = GSStateStatus_Stopped;
    return terminate();
}

EGSState_ReturnValue QK_GSState::destroy()
{
    return m_status == GSStateStatus_Running ? cancel() : EGSState_ReturnSuccess;
}

} // namespace QAN
