#pragma once

#include "QK/gameplay/QK_CoachId.h"
#include "QK/gameplay/QK_PlayerId.h"
#include "core/Types.h"

namespace QAN
{

// One player's record in the game manager: who he is, the coach he dances
// and the remotes he plays with. A plain value, copied member by member.
class QK_Player
{
public:
    enum playerState : s32
    {
        PLAYER_DISCONNECTED = 0,
        PLAYER_CONNECTED,
        PLAYER_INGAME,
        PLAYER_INACTIVE,
    };

    enum DeviceType : s32
    {
        DEVICE_MAIN = 0,
        DEVICE_OPTIONAL,
        DEVICE_MAX,
    };

    static constexpr s32 PLAYER_ON_FIRE_THRESHOLD = 10;
    static constexpr s32 ON_FIRE_BAR_MAX = 20;

    // Device id of a slot without a remote.
    static constexpr u64 NO_DEVICE = ~u64(0);

    // Both device slots get `device`; the player starts connected.
    QK_Player(QK_PlayerId playerId, QK_CoachId coachId, u64 device, bool fake);

    // NO_DEVICE for a type past the optional one.
    u64 getDeviceId(DeviceType type) const { return u32(type) < u32(DEVICE_MAX) ? m_devices[type] : NO_DEVICE; }
    // Ignored for a type past the optional one.
    void setDeviceId(DeviceType type, u64 device)
    {
        if (u32(type) < u32(DEVICE_MAX))
            m_devices[type] = device;
    }
    // A real coach puts the player in its order, COACH_NONE takes him out of
    // every order.
    void setCoachId(QK_CoachId coach);
    // A player who leaves or idles loses his coach, except during a song
    // (gameplay modules up to the on-stage one); the inactivity timer restarts.
    void setState(playerState state);
    // +2 from 0.75, +1 from 0.5, -2 from 0.01, -4 below; kept in 0..20.
    void alterOnFireBar(f32 rating);
    bool isOnFire() const { return m_onFireBar >= PLAYER_ON_FIRE_THRESHOLD; }

    u64 m_devices[DEVICE_MAX];
    QK_PlayerId m_playerId;
    QK_CoachId m_coachId;
    s32 m_dancercardID = -1;
    f32 m_moveScore = 0.0f;
    f32 m_moveEnergy = 0.0f;
    f32 m_moveValue = 0.0f;
    f32 m_songScore = 0.0f;
    s32 m_onFireBar = 0;
    f32 m_nonActivityTimer = 0.0f;
    playerState m_state = PLAYER_CONNECTED;
    s32 m_isFakePlayer = 0;
};

} // namespace QAN
