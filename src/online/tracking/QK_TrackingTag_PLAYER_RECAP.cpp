#include "online/tracking/QK_TrackingTag_PLAYER_RECAP.h"

namespace QAN
{

QK_TrackingTag_PLAYER_RECAP::QK_TrackingTag_PLAYER_RECAP() : m_MOJOEARN("MOJOEARN", 1), m_MOJOSPENT("MOJOSPENT", 1) {}

void QK_TrackingTag_PLAYER_RECAP::reset()
{
    m_MOJOEARN.reset();
    m_MOJOSPENT.reset();
}

} // namespace QAN
