#include "online/tracking/QK_TrackingTag_PLAYER_RECAP.h"

namespace QAN
{

QK_TrackingTag_PLAYER_RECAP::QK_TrackingTag_PLAYER_RECAP() : m_MOJOEARN("MOJOEARN", 1), m_MOJOSPENT("MOJOSPENT", 1), m_NUEXT("NUEXT", 1), m_NUALT("NUALT", 1),
      m_TSCORE("TSCORE", 1)
{
}

void QK_TrackingTag_PLAYER_RECAP::reset()
{
    m_MOJOEARN.reset();
    m_MOJOSPENT.reset();
    m_NUEXT.reset();
    m_NUALT.reset();
    m_TSCORE.reset();
}

} // namespace QAN
