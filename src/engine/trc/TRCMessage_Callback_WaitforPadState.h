#pragma once

#include "core/Types.h"
#include "engine/trc/TRCTask.h"

namespace QAN
{

// Holds a box until a controller reaches a state: any controller the
// adapter checks (pad -1) or one given controller.
class TRCMessage_Callback_WaitforPadState : public TRCMessage_Callback_Template
{
public:
    enum PadState : s32
    {
        connected = 0,
        disconnected = 1,
    };

    TRCMessage_Callback_WaitforPadState(u32 pad, PadState wanted) : _pad(pad), _wantedState(wanted) {}
    // 1 as soon as one examined controller is in the wanted state.
    s32 check() override;

    u32 _pad;
    PadState _wantedState;
};

} // namespace QAN
