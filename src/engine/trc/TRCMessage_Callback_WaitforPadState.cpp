/*
 * Polls a range of pads and answers 1 at the first match, or 0 without an input adapter. Pad 2
 * examines pad 2 alone; 0xFFFFFFFF examines pads from 0 up to the adapter's count, or pad 0 alone
 * without an adapter.
 */
#include "engine/trc/TRCMessage_Callback_WaitforPadState.h"

#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/singleton/Singletons.h"

namespace QAN
{

s32 TRCMessage_Callback_WaitforPadState::check()
{
    const InputAdapter* input = Singletons::get()->m_InputAdapter;
    if (!input)
        return 0;
    u32 first = _pad;
    u32 end = _pad + 1;
    if (_pad == 0xFFFFFFFFu)
    {
        const TRCManagerAdapter* adapter = TRCManagerAdapter::getptr();
        first = 0;
        end = adapter ? adapter->getPadCountToCheck() : 1;
    }
    // When disconnected is wanted the right side is false, so an unconnected pad matches.
    for (u32 pad = first; pad < end; ++pad)
        if (input->isPadConnected(pad) == (_wantedState == connected))
            return 1;
    return 0;
}

} // namespace QAN
