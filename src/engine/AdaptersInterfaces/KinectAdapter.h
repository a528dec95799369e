#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "engine/AdaptersInterfaces/DeviceId.h"

namespace QAN
{

class String8;
class Texture;
class Vec2d;
class Vec3d;

enum KinectBoneEnum : s32
{
    KINECT_BONE_HIP_CENTER = 0,
    KINECT_BONE_SPINE = 1,
    KINECT_BONE_SHOULDER_CENTER = 2,
    KINECT_BONE_HEAD = 3,
    KINECT_BONE_SHOULDER_LEFT = 4,
    KINECT_BONE_ELBOW_LEFT = 5,
    KINECT_BONE_WRIST_LEFT = 6,
    KINECT_BONE_HAND_LEFT = 7,
    KINECT_BONE_SHOULDER_RIGHT = 8,
    KINECT_BONE_ELBOW_RIGHT = 9,
    KINECT_BONE_WRIST_RIGHT = 10,
    KINECT_BONE_HAND_RIGHT = 11,
    KINECT_BONE_HIP_LEFT = 12,
    KINECT_BONE_KNEE_LEFT = 13,
    KINECT_BONE_ANKLE_LEFT = 14,
    KINECT_BONE_FOOT_LEFT = 15,
    KINECT_BONE_HIP_RIGHT = 16,
    KINECT_BONE_KNEE_RIGHT = 17,
    KINECT_BONE_ANKLE_RIGHT = 18,
    KINECT_BONE_FOOT_RIGHT = 19,
    KINECT_BONE_COUNT = 20,
};

enum KinectDetectionResultEnum : s32
{
    KINECT_DETECTION_RESULT_UNKNOWN = 0,
    KINECT_DETECTION_RESULT_NO = 1,
    KINECT_DETECTION_RESULT_MAYBE = 2,
    KINECT_DETECTION_RESULT_YES = 3,
    NUM_KINECT_DETECTION_RESULT = 4,
};

// Answers of getDeviceIdentificationStatus (the sign-in page's biometric step).
enum KinectIdentificationStatus : s32
{
    KINECT_IDENTIFICATION_PENDING = 0,
    KINECT_IDENTIFICATION_RECOGNISED = 2,
    KINECT_IDENTIFICATION_NOT_RECOGNISED = 3,
};

// The body-tracking depth camera: the players it sees ("devices"), their
// skeletons and their identities. Engine and game code ask it by device id;
// a platform without the camera supplies a stub that lists no device, so the
// callers run unchanged and simply see nobody.
class KinectAdapter : public TemplateSingleton<KinectAdapter>
{
public:
    KinectAdapter() = default;
    ~KinectAdapter() override = default;

    // ---- life cycle (start-up, every frame, orderly teardown)
    virtual bool init() = 0;
    virtual bool isInitialised() const = 0;
    virtual void term() = 0;
    // `inGame` is true while a song is being played rather than a menu.
    virtual void update(bool inGame) = 0;

    // ---- devices
    virtual s32 getDeviceCount() const = 0;
    // DEVICE_NONE for an index outside the device list.
    virtual DeviceId getDeviceId(s32 index) const = 0;
    virtual bool isDeviceTracked(DeviceId id) const = 0;
    virtual bool isDeviceSkeletallyTracked(DeviceId id) const = 0;
    virtual Vec3d getDeviceBodyPosition(DeviceId id) const = 0;
    // -1 when the device has no such index.
    virtual s32 getSkeletonIndex(DeviceId id) const = 0;
    virtual s32 getBodyIndex(DeviceId id) const = 0;
    virtual s32 getIdentityIndex(DeviceId id) const = 0;
    // Every bit set when the device has no tracking id.
    virtual u64 getTrackingId(DeviceId id) const = 0;

    // ---- skeleton
    virtual u32 getSkeletonBoneCount() const = 0;
    virtual Vec3d getDeviceBonePosition(DeviceId id, KinectBoneEnum bone) const = 0;
    virtual Vec3d getDeviceBoneProjectedPosition(DeviceId id, KinectBoneEnum bone, f32 width, f32 height) const = 0;
    virtual Vec2d getDeviceBoneProjectedPosition2D(DeviceId id, KinectBoneEnum bone, f32 width, f32 height) const = 0;
    // The bone's position minus the spine's: how high a hand is held.
    virtual Vec3d getDeviceSpineRelativeBonePosition(DeviceId id, KinectBoneEnum bone) const = 0;
    virtual f32 getTrackingScore(DeviceId id) const = 0;
    virtual u32 getSkeletonBonePairCount() const = 0;
    // Bones of the i-th drawn segment of the skeleton. An index outside the
    // pairs leaves both outputs untouched and answers false.
    virtual bool getSkeletonBonePair(u32 index, KinectBoneEnum& from, KinectBoneEnum& to) const = 0;
    // Camera space (metres) to the normalised depth picture; z is not used.
    virtual Vec2d mapKinectSpaceToDepthSpace(const Vec3d& position) const = 0;

    // ---- engagement
    virtual f32 getDeviceWillingnessToPlay(DeviceId id) const = 0;
    virtual void getDeviceWillingnessToPlayDebug(DeviceId id, f32& a, f32& b, f32& c, f32& d) const = 0;
    virtual bool isDeviceActive(DeviceId id) const = 0;
    virtual bool WasDeviceUsedBefore(DeviceId id) const = 0;
    virtual bool isDeviceTemp(DeviceId id) const = 0;
    virtual bool isDeviceScoreable(DeviceId id) const = 0;
    virtual bool isDeviceBehindCover(DeviceId id) const = 0;
    virtual void setDeviceUserParam(DeviceId id, u32 param) = 0;
    virtual u32 getDeviceUserParam(DeviceId id) const = 0;
    virtual KinectDetectionResultEnum isDeviceEngaged(DeviceId id) const = 0;

    // ---- identity (the sign-in page's biometric step)
    virtual KinectIdentificationStatus getDeviceIdentificationStatus(DeviceId id) = 0;
    virtual KinectIdentificationStatus enrollDevice(DeviceId id) = 0;
    virtual s32 unenrollDevice(DeviceId id) = 0;
    // The device's signed-in user name; false (and `name` empty) without one.
    virtual bool getDeviceXboxUserId(DeviceId id, String8& name) const = 0;
    // The sign-in page is closing: identification requests may stop.
    virtual void endIdentification() = 0;

    virtual f32 getHorizontalFov() const = 0;
    // ---- camera picture
    // The current colour feed as a texture, null without a camera picture;
    // every call is answered by releaseFeedTexture once the caller is done.
    virtual const Texture* acquireFeedTexture() { return nullptr; }
    virtual void releaseFeedTexture() {}
};

} // namespace QAN
