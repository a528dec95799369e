/*
 * Declares the per-body fitness record and the manager that hands out the list of them. Nothing in
 * the manager adds an entry, so readers get an empty list.
 */
#pragma once

#include "core/Types.h"
#include "core/container/list.h"
#include "core/container/vector.h"
#include "engine/AdaptersInterfaces/DeviceId.h"

namespace QAN
{

class QK_Player;

enum KinectFitnessState : s32
{
    PLAYER_FITNESS_STOPPED = 0,
    PLAYER_FITNESS_STARTED = 1,
    PLAYER_FITNESS_PAUSED = 2,
    PLAYER_FITNESS_RESUMED = 3,
    // The number of states, not a state itself.
    PLAYER_FITNESS_NUM_MODES = 4,
};

struct KinectDevice_FitnessData
{
    KinectFitnessState fitnessState = PLAYER_FITNESS_STOPPED;
    DeviceId curDeviceId;
    // Both tracking ids start with all bits set, so a fresh record does not look like body 0.
    u64 curTrackingId = ~u64(0);
    u64 prevTrackingId = ~u64(0);
    f32 joulesSpentLifetime = 0.0f;
    f32 caloriesSpentLifetime = 0.0f;
};

// The fitness figures of each tracked body; without a camera, none.
class QK_KinectPlayerFitnessManager
{
public:
    virtual ~QK_KinectPlayerFitnessManager() = default;

    static void create();
    static void destroy();
    static QK_KinectPlayerFitnessManager* getptr() { return s_instance; }

    // The players are not read; the call just empties the list.
    void init(vector<QK_Player> /*players*/) { m_deviceFitnessDataList.clear(); }
    // The reference is into the singleton and must not be kept past destroy().
    const list<KinectDevice_FitnessData>& getDeviceFitnessDataList() const { return m_deviceFitnessDataList; }

private:
    static QK_KinectPlayerFitnessManager* s_instance;
    list<KinectDevice_FitnessData> m_deviceFitnessDataList;
};

} // namespace QAN
