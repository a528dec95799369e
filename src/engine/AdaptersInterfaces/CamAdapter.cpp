#include "engine/AdaptersInterfaces/CamAdapter.h"

namespace QAN
{

void CamAdapter::registerAsCameraUser(const CamUser*)
{
    if (++m_numClients == 1)
        startCamera();
}

void CamAdapter::unregisterAsCameraUser(const CamUser*)
{
    // An unbalanced unregister must not wrap the count and leave the camera
    // believed in use forever.
    if (m_numClients == 0)
        return;
    if (--m_numClients == 0)
        stopCamera();
}

} // namespace QAN
