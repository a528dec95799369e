#pragma once

#include "core/Types.h"
#include "engine/AdaptersInterfaces/DeviceId.h"

namespace QAN
{

// One device known to the camera stub. The stub never lists any: it keeps
// the list so that the per-device operations have somewhere to look.
struct KinectAdapterFakeDevice
{
    DeviceId m_id;
    u32 m_userParam = 0;
};

} // namespace QAN
