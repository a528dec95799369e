/*
 * Seats the players and keeps one device, with its dancer card, for each of them. init() resets
 * the state, then initInGame() removes players who cannot stay, and initMenu() rebuilds the device
 * list from those left. The caller's vector is edited in place, and its order may change. Devices
 * removed through clearDeviceList() take their cards along, while the tear-down path leaves the
 * cards alone.
 */
#include "QK/gameplay/Managers/Kinect/QK_KinectPlayerMappingManager.h"

#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_Player.h"
#include "core/Log.h"
#include "core/math/vec3d.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/KinectAdapter.h"

namespace QAN
{

QK_KinectPlayerMappingManager* QK_KinectPlayerMappingManager::s_instance = nullptr;

// Colour (alpha first, then red, green, blue) of each player id.
const Color g_playerColors[PLAYER_ID_COUNT] = {
        Color(1.0f, 0.0f, 198.0f / 255.0f, 1.0f),  Color(1.0f, 1.0f, 0.0f, 66.0f / 255.0f),
        Color(1.0f, 0.4f, 1.0f, 0.0f),             Color(1.0f, 168.0f / 255.0f, 0.0f, 1.0f),
        Color(1.0f, 1.0f, 156.0f / 255.0f, 0.0f),  Color(1.0f, 237.0f / 255.0f, 0.0f, 1.0f),
        Color(0.0f, 0.0f, 0.0f, 0.0f)};

QK_KinectPlayerMappingManager::~QK_KinectPlayerMappingManager()
{
    dropDevices();
}

void QK_KinectPlayerMappingManager::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Singleton) QK_KinectPlayerMappingManager();
}

void QK_KinectPlayerMappingManager::destroy()
{
    // The devices go without their destroy(): their cards stay the game's.
    deleteCategory(s_instance);
    s_instance = nullptr;
}

void QK_KinectPlayerMappingManager::dropDevices()
{
    while (!m_deviceList.empty())
        m_deviceList.pop_back();
}

void QK_KinectPlayerMappingManager::init(vector<QK_Player>& playerVector)
{
    clearDeviceList();
    m_updateCount = 0;
    m_mode = PLAYER_MAPPING_NUM_MODES;
    m_menuControllingPlayerDeviceId = DeviceId::DEVICE_NONE;
    m_deviceActiveFOVClip = 0.0f;
    m_deviceActiveDepthClip = 0.0f;
    initLobby();
    // initInGame() already ends with initMenu(), so the devices are built twice here; the second
    // pass first deletes the cards of the first. Each player thus costs two avatar draws, which
    // matters for seeded runs.
    initInGame(playerVector);
    initMenu(playerVector);
}

void QK_KinectPlayerMappingManager::clearDeviceList()
{
    while (!m_deviceList.empty())
    {
        m_deviceList.back().destroy();
        m_deviceList.pop_back();
    }
}

// The pointer is into the device list, so it is good only until the list is next cleared or
// rebuilt.
const KinectDevice* QK_KinectPlayerMappingManager::getDevicePtrByDeviceId(DeviceId id) const
{
    for (const KinectDevice& device : m_deviceList)
        if (device.m_deviceId == id)
            return &device;
    return nullptr;
}

int QK_KinectPlayerMappingManager::getNumCoaches() const
{
    const QK_GameManager* game = QK_GameManager::getptr();
    // A missing game manager and a count of 0 or less both end as 1, so callers can rely on at
    // least one coach.
    const int coaches = game ? game->getCurrentSongNbCoach() : 0;
    return coaches > 0 ? coaches : 1;
}

const Color* QK_KinectPlayerMappingManager::getPlayerColor(QK_PlayerId id)
{
    if (id < PLAYER_0 || id >= PLAYER_ID_COUNT)
    {
        QAN_LOG_WARNING("camera players: no colour for player %d, transparent instead", s32(id));
        return &g_playerColors[PLAYER_6];
    }
    return &g_playerColors[id];
}

bool QK_KinectPlayerMappingManager::menuControllingPlayerDeviceInControllingPose(DeviceId id) const
{
    const KinectAdapter* camera = KinectAdapter::getptr();
    if (!getDevicePtrByDeviceId(id) || !camera)
        return false;
    // One low hand is enough: heights of 0.3 and 0.9 give true, while 0.4 and 0.5 give false
    // because the comparison is strict.
    if (camera->getDeviceSpineRelativeBonePosition(id, KINECT_BONE_HAND_LEFT).getY() < CONTROLLING_POSE_HEIGHT)
        return true;
    return camera->getDeviceSpineRelativeBonePosition(id, KINECT_BONE_HAND_RIGHT).getY() < CONTROLLING_POSE_HEIGHT;
}

namespace QK_KinectPlayerMappingManagerImpl
{
// Unordered removal: the last player takes the hole.
void removeAt(vector<QK_Player>& players, u32 index)
{
    // Removing index 1 from {A, B, C, D} gives {A, D, C}. The last element is simply popped,
    // without being assigned to itself.
    if (index + 1 < players.size())
        players[index] = players[players.size() - 1];
    players.pop_back();
}

void disconnect(u32 index)
{
    if (QK_GameManager* game = QK_GameManager::getptr())
        game->disconnectPlayer(index);
}
} // namespace QK_KinectPlayerMappingManagerImpl

void QK_KinectPlayerMappingManager::initInGame(vector<QK_Player>& playerVector)
{
    using namespace QK_KinectPlayerMappingManagerImpl;
    const int coaches = getNumCoaches();
    // After a removal the hole holds the former last player, who has not been checked yet, so the
    // scan starts again from 0 until a full pass removes nobody.
    bool removed = true;
    while (removed)
    {
        removed = false;
        const u32 size = playerVector.size();
        for (u32 i = 0; i < size && i < playerVector.size(); ++i)
        {
            const QK_CoachId coach = playerVector[i].m_coachId;
            // With two coaches, ids 0 and 1 stay and 2 goes.
            if (coach == COACH_NONE || int(coach) >= coaches)
            {
                disconnect(i);
                removeAt(playerVector, i);
                removed = true;
                break;
            }
        }
    }
    const int limit = determineMaxNumPlayers();
    bool overLimit = int(playerVector.size()) > limit;
    // Ids count as well as the number of players: with a limit of 4, three players of whom one has
    // id 4 are over it, and then everybody is removed, not just the surplus.
    for (const QK_Player& player : playerVector)
        overLimit = overLimit || player.m_playerId >= limit;
    if (overLimit)
        while (!playerVector.empty())
        {
            disconnect(0);
            removeAt(playerVector, 0);
        }
    // This has to follow the removals, since it makes one device and one card for each player
    // still in the vector.
    initMenu(playerVector);
    m_inGamePreviousPlayerOrder.clear();
    m_inGameWrongOrderTime = 0.0f;
}

void QK_KinectPlayerMappingManager::initMenu(vector<QK_Player>& playerVector)
{
    // The old devices and their cards go first, so a repeated call replaces them instead of adding
    // to them.
    clearDeviceList();
    const KinectAdapter* camera = KinectAdapter::getptr();
    for (const QK_Player& player : playerVector)
    {
        const DeviceId id{player.getDeviceId(QK_Player::DEVICE_MAIN)};
        const int identity = camera ? camera->getIdentityIndex(id) : -1;
        String8 name;
        // A failed lookup resets the name, so whatever the call may have written to it does not
        // reach the card.
        if (!camera || !camera->getDeviceXboxUserId(id, name))
            name = String8();
        // The device is added first and filled in place, so create() works on the list's own
        // element.
        m_deviceList.push_back(KinectDevice());
        m_deviceList.back().create(id, identity, name, m_updateCount);
    }
}

} // namespace QAN
