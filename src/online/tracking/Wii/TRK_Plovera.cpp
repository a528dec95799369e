#include "online/tracking/Wii/TRK_Plovera.h"

namespace QAN
{

TRKPLOVERA TRKPLOVERA::m_instance;

void TRKPLOVERA::Init()
{
    m_state = TRK_UNSET;
    m_strSessionID[0] = m_strProductID[0] = m_strUserID[0] = '\0';
    // The service may change the interval in any reply.
    mf32_SendingFrequency = 5.0f;
    mf32_Login_TimerRetryDelay = 5.0f;
    mf32_TagSending_Timer = 5.0f;
    mi32_SequenceCounter = 0;
}

} // namespace QAN
