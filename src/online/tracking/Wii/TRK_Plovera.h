#pragma once

#include "core/Types.h"

namespace QAN
{

// The console's client of the tracking service. Least form: `Init` sets the
// client up as the service expects at start-up and `RunOneFrame` waits in
// the unset state: the log-in and the posting of tags come with the
// tracking service's address, which this game does not have yet.
class TRKPLOVERA
{
public:
    enum TRKState : u32
    {
        TRK_UNSET = 0,
    };

    static TRKPLOVERA& GetInstance() { return m_instance; }

    void Init();
    void RunOneFrame() {}

    TRKState getState() const { return m_state; }

    char m_strSessionID[41] = {};
    char m_strProductID[41] = {};
    char m_strUserID[41] = {};
    f32 mf32_SendingFrequency = 0.0f;
    s32 mi32_SequenceCounter = 0;
    f32 mf32_Login_TimerRetryDelay = 0.0f;
    f32 mf32_TagSending_Timer = 0.0f;

private:
    TRKState m_state = TRK_UNSET;
    static TRKPLOVERA m_instance;
};

} // namespace QAN
