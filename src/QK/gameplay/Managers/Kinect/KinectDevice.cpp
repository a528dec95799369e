/*
 * Fills in a tracked body's record and ties it to a dancer card held by the game manager. The card
 * outlives the record unless destroy() is called, as no destructor deletes it.
 */
#include "QK/gameplay/Managers/Kinect/KinectDevice.h"

#include "QK/gameplay/Managers/Kinect/QK_KinectPlayerMappingManager.h"
#include "QK/gameplay/Managers/QK_Dancercard.h"
#include "QK/gameplay/Managers/QK_GameManager.h"

namespace QAN
{

void KinectDevice::create(DeviceId id, int identity, const String8& xboxUserId, int lastActiveUpdateCount)
{
    static const u64 avatars[6] = {45, 21, 8, 22, 68, 48};
    m_deviceId = id;
    m_identity = identity;
    m_xboxUserId = xboxUserId;
    QK_KinectPlayerMappingManager* mapping = QK_KinectPlayerMappingManager::getptr();
    // The draw is reduced to an index from 0 to 5: a draw of 8 gives index 2, avatar 8. Without
    // the mapping manager index 0 is used.
    const u64 avatar = avatars[(mapping ? mapping->drawRandom() : 0u) % 6u];
    // Without a game manager no card is made and the UID keeps its former value, -1 in a fresh
    // device.
    if (QK_GameManager* game = QK_GameManager::getptr())
        m_dancercardUID = game->createNewDancercard(xboxUserId, 0xFFFFFFFFu, String8(), QK_Dancercard::AGE_BRACKET_NONE,
                                                    QK_Dancercard::GENDER_NONE, avatar, false);
    m_menuControllingPlayerRaiseHandsCounter = 0;
    m_lastActiveUpdateCount = lastActiveUpdateCount;
    m_xPos = 0.0f;
    while (!m_xPosHistory.empty())
        m_xPosHistory.pop_back();
    m_moveCount = 0;
    m_engagementOverTime = 0.0f;
    m_lookingForwardOverTime = 0.0f;
    m_handClosedOverTime[0] = 0.0f;
    m_handClosedOverTime[1] = 0.0f;
}

void KinectDevice::destroy()
{
    if (QK_GameManager* game = QK_GameManager::getptr())
        game->deleteDancercard(m_dancercardUID);
}

} // namespace QAN
