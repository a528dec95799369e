/*
 * Gives states their common way of ending and a poll of the pads. Deleting goes through destroy,
 * which calls cancel only for a Running state; cancel marks the state Stopped before it calls the
 * derived terminate.
 */
#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"

#include "engine/AdaptersInterfaces/InputAdapter.h"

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

bool QK_GSState::anyPadJustPressed(u32 padLimit)
{
    InputAdapter* input = InputAdapter::getptr();
    if (!input)
        return false;
    // A limit of 1 looks at pad 0 only, while 0xFFFFFFFF comes down to the adapter's own maximum.
    const u32 pads = padLimit < input->getMaxPadCount() ? padLimit : input->getMaxPadCount();
    for (u32 pad = 0; pad < pads; ++pad)
    {
        if (!input->isPadConnected(pad))
            continue;
        PressStatus buttons[32] = {};
        input->getGamePadButtons(3, pad, buttons, 32);
        for (PressStatus status : buttons)
            if (status == JustPressed)
                return true;
    }
    return false;
}

} // namespace QAN
