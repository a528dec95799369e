#pragma once

#include "core/Types.h"
#include "core/container/list.h"
#include "core/strings/String8.h"
#include "engine/AdaptersInterfaces/DeviceId.h"

namespace QAN
{

// One body the depth camera tracks, with the dancer card made for it.
class KinectDevice
{
public:
    // Stores who the body is and asks the game manager for a new card named
    // after the account (avatar drawn from the mapping manager's generator).
    void create(DeviceId id, int identity, const String8& xboxUserId, int lastActiveUpdateCount);
    // Deletes the body's card.
    void destroy();

    DeviceId m_deviceId;
    int m_identity = -1;
    String8 m_xboxUserId;
    int m_dancercardUID = -1;
    int m_menuControllingPlayerRaiseHandsCounter = 0;
    int m_lastActiveUpdateCount = 0;
    f32 m_xPos = 0.0f;
    list<f32> m_xPosHistory;
    int m_moveCount = 0;
    f32 m_engagementOverTime = 0.0f;
    f32 m_lookingForwardOverTime = 0.0f;
    f32 m_handClosedOverTime[2] = {0.0f, 0.0f};
};

} // namespace QAN
