#include "online/tracking/QK_TrackingTag_LEVEL_STOP.h"

namespace QAN
{

QK_TrackingTag_LEVEL_STOP::QK_TrackingTag_LEVEL_STOP()
    : m_ADVMOVEP("ADVMOVEP"), m_ADVMOVEG("ADVMOVEG"), m_ADVMOVEO("ADVMOVEO"), m_ADVMOVEF("ADVMOVEF"), m_ISCOMPLETE("ISCOMPLETE", 0)
{
}

void QK_TrackingTag_LEVEL_STOP::reset()
{
    m_ADVMOVEP.reset();
    m_ADVMOVEG.reset();
    m_ADVMOVEO.reset();
    m_ADVMOVEF.reset();
    m_ISCOMPLETE.reset();
}

} // namespace QAN
