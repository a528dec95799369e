#include "online/tracking/TrackingTagAttrib_Int32.h"

namespace QAN
{

TrackingTagAttrib_Int32& TrackingTagAttrib_Int32::operator+=(int amount)
{
    // Counters wrap as the console's 32-bit ints did, without the undefined
    // behaviour of a signed overflow.
    m_value = s32(u32(m_value) + u32(amount));
    m_isSet = 1;
    return *this;
}

void TrackingTagAttrib_Int32::reset()
{
    if (m_isPersistent)
        return;
    m_isSet = 0;
    m_value = 0;
}

} // namespace QAN
