#pragma once

#include "QK/gameplay/Managers/Kinect/KinectDevice.h"
#include "QK/gameplay/QK_PlayerId.h"
#include "core/Color.h"
#include "core/Types.h"
#include "core/container/list.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "engine/AdaptersInterfaces/DeviceId.h"

#include <random>

namespace QAN
{

class QK_Player;

enum KinectPlayerMappingMode : s32
{
    PLAYER_MAPPING_MENU_MODE = 0,
    PLAYER_MAPPING_LOBBY_MODE = 1,
    PLAYER_MAPPING_IN_GAME_MODE = 2,
    PLAYER_MAPPING_NUM_MODES = 3,
};

struct LobbyFrameSlotData
{
    f32 mOldPos = 0.0f;
    f32 mTime = 0.0f;
};

// The players' colours, by player id; the last entry (transparent) stands
// for nobody.
extern const Color g_playerColors[PLAYER_ID_COUNT];

// Which body the depth camera tracks is which player, with a dancer card per
// body. Without a camera (this console) it keeps what init set: no mode, no
// menu-controlling body, and one device per seated player.
class QK_KinectPlayerMappingManager
{
public:
    static constexpr f32 CONTROLLING_POSE_HEIGHT = 0.4f;

    virtual ~QK_KinectPlayerMappingManager();

    static void create();
    static void destroy();
    static QK_KinectPlayerMappingManager* getptr() { return s_instance; }

    // Seats the players: those without a coach of the song, or past the
    // player limit, are disconnected and taken out of the vector; each one
    // left gets a device (and a card).
    void init(vector<QK_Player>& playerVector);
    // Devices go from last to first, each deleting its card.
    void clearDeviceList();
    const KinectDevice* getDevicePtrByDeviceId(DeviceId id) const;
    // The current song's coach count, 1 without one.
    int getNumCoaches() const;
    int determineMaxNumPlayers() const { return 4; }
    // The colour of a player id 0 to 6; another id gets the transparent
    // entry (6), with a log line.
    static const Color* getPlayerColor(QK_PlayerId id);
    // False for an unknown device without asking the camera; otherwise true
    // unless both hands are held at least 0.4 above the spine.
    bool menuControllingPlayerDeviceInControllingPose(DeviceId id) const;

    // The draw that picks an automatic card's avatar; seeded for
    // reproducible runs.
    void seedRandom(u32 seed) { m_random.seed(seed); }
    u32 drawRandom() { return u32(m_random()); }

    const list<KinectDevice>& getDeviceList() const { return m_deviceList; }
    KinectPlayerMappingMode getMode() const { return m_mode; }
    int getUpdateCount() const { return m_updateCount; }
    DeviceId getMenuControllingPlayerDeviceId() const { return m_menuControllingPlayerDeviceId; }

private:
    void initLobby() { m_lobbyPositionsLastFrame.clear(); }
    void initInGame(vector<QK_Player>& playerVector);
    void initMenu(vector<QK_Player>& playerVector);
    // Frees the devices without deleting their cards (tear-down).
    void dropDevices();

    static QK_KinectPlayerMappingManager* s_instance;

    list<KinectDevice> m_deviceList;
    KinectPlayerMappingMode m_mode = PLAYER_MAPPING_NUM_MODES;
    int m_updateCount = 0;
    DeviceId m_menuControllingPlayerDeviceId;
    f32 m_deviceActiveFOVClip = 0.0f;
    f32 m_deviceActiveDepthClip = 0.0f;
    map<u64, LobbyFrameSlotData> m_lobbyPositionsLastFrame;
    vector<QK_PlayerId> m_inGamePreviousPlayerOrder;
    f32 m_inGameWrongOrderTime = 0.0f;
    std::minstd_rand m_random{1u};
};

} // namespace QAN
