#pragma once

#include "adapters/Adapter_Kinect_fake/KinectAdapterFakeDevice.h"
#include "core/container/list.h"
#include "engine/AdaptersInterfaces/KinectAdapter.h"

namespace QAN
{

// The body-tracking camera on a console that has none: its device list is
// emptied by init and nothing adds to it, so every caller sees no player.
// Per-device queries answer the "no device" value whatever id they get.
class KinectAdapter_fake : public KinectAdapter
{
public:
    // Segments drawn between bones when a skeleton is shown.
    static constexpr u32 BONE_PAIR_COUNT = 19;

    KinectAdapter_fake() = default;
    ~KinectAdapter_fake() override;

    bool init() override;
    bool isInitialised() const override { return m_initialised != 0; }
    void term() override {}
    void update(bool inGame) override;

    s32 getDeviceCount() const override;
    DeviceId getDeviceId(s32 index) const override;
    bool isDeviceTracked(DeviceId) const override { return false; }
    bool isDeviceSkeletallyTracked(DeviceId) const override { return false; }
    Vec3d getDeviceBodyPosition(DeviceId id) const override;
    s32 getSkeletonIndex(DeviceId) const override { return -1; }
    s32 getBodyIndex(DeviceId) const override { return -1; }
    s32 getIdentityIndex(DeviceId) const override { return -1; }
    u64 getTrackingId(DeviceId) const override { return ~u64(0); }

    u32 getSkeletonBoneCount() const override { return KINECT_BONE_COUNT; }
    Vec3d getDeviceBonePosition(DeviceId id, KinectBoneEnum bone) const override;
    Vec3d getDeviceBoneProjectedPosition(DeviceId id, KinectBoneEnum bone, f32 width, f32 height) const override;
    Vec2d getDeviceBoneProjectedPosition2D(DeviceId id, KinectBoneEnum bone, f32 width, f32 height) const override;
    Vec3d getDeviceSpineRelativeBonePosition(DeviceId id, KinectBoneEnum bone) const override;
    f32 getTrackingScore(DeviceId) const override { return 1.0f; }
    u32 getSkeletonBonePairCount() const override { return BONE_PAIR_COUNT; }
    bool getSkeletonBonePair(u32 index, KinectBoneEnum& from, KinectBoneEnum& to) const override;
    Vec2d mapKinectSpaceToDepthSpace(const Vec3d& position) const override;

    f32 getDeviceWillingnessToPlay(DeviceId) const override { return 0.0f; }
    void getDeviceWillingnessToPlayDebug(DeviceId id, f32& a, f32& b, f32& c, f32& d) const override;
    bool isDeviceActive(DeviceId) const override { return false; }
    bool WasDeviceUsedBefore(DeviceId) const override { return false; }
    bool isDeviceTemp(DeviceId) const override { return false; }
    bool isDeviceScoreable(DeviceId) const override { return false; }
    bool isDeviceBehindCover(DeviceId) const override { return false; }
    void setDeviceUserParam(DeviceId id, u32 param) override;
    u32 getDeviceUserParam(DeviceId) const override { return 0; }
    // Without a camera nobody can be seen disengaging: callers that gate on
    // engagement keep working with remotes alone.
    KinectDetectionResultEnum isDeviceEngaged(DeviceId) const override { return KINECT_DETECTION_RESULT_YES; }

    KinectIdentificationStatus getDeviceIdentificationStatus(DeviceId) override
    {
        return KINECT_IDENTIFICATION_NOT_RECOGNISED;
    }
    KinectIdentificationStatus enrollDevice(DeviceId) override { return KINECT_IDENTIFICATION_NOT_RECOGNISED; }
    s32 unenrollDevice(DeviceId) override { return 0; }
    bool getDeviceXboxUserId(DeviceId id, String8& name) const override;
    void endIdentification() override {}

    f32 getHorizontalFov() const override { return 0.0f; }

private:
    KinectAdapterFakeDevice* findDevice(DeviceId id);

    s32 m_initialised = 0;
    list<KinectAdapterFakeDevice> m_deviceList;
};

} // namespace QAN
