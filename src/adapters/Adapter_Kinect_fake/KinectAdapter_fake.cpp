/*
 * Answers body-tracking queries for a console without a camera. Position queries return zero
 * vectors, and the lookups by index or id walk m_deviceList, which init leaves empty, so they end
 * in "no device" or a null pointer. The skeleton's bone pairs and the mapping to depth space need
 * no device and give real results, so code that draws a skeleton can still ask for its shape.
 */
#include "adapters/Adapter_Kinect_fake/KinectAdapter_fake.h"

#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "core/strings/String8.h"

namespace QAN
{

namespace
{

// One segment of the drawn skeleton; getSkeletonBonePair copies both ends out to the caller.
struct BonePair
{
    KinectBoneEnum from;
    KinectBoneEnum to;
};

// Head and shoulders, right arm, left arm, right leg, left leg, then the
// spine down to the hips and across them.
constexpr BonePair s_bonePairs[KinectAdapter_fake::BONE_PAIR_COUNT] = {
    {KINECT_BONE_HEAD, KINECT_BONE_SHOULDER_CENTER},
    {KINECT_BONE_SHOULDER_CENTER, KINECT_BONE_SHOULDER_RIGHT},
    {KINECT_BONE_SHOULDER_RIGHT, KINECT_BONE_ELBOW_RIGHT},
    {KINECT_BONE_ELBOW_RIGHT, KINECT_BONE_WRIST_RIGHT},
    {KINECT_BONE_WRIST_RIGHT, KINECT_BONE_HAND_RIGHT},
    {KINECT_BONE_SHOULDER_CENTER, KINECT_BONE_SHOULDER_LEFT},
    {KINECT_BONE_SHOULDER_LEFT, KINECT_BONE_ELBOW_LEFT},
    {KINECT_BONE_ELBOW_LEFT, KINECT_BONE_WRIST_LEFT},
    {KINECT_BONE_WRIST_LEFT, KINECT_BONE_HAND_LEFT},
    {KINECT_BONE_HIP_RIGHT, KINECT_BONE_KNEE_RIGHT},
    {KINECT_BONE_KNEE_RIGHT, KINECT_BONE_ANKLE_RIGHT},
    {KINECT_BONE_ANKLE_RIGHT, KINECT_BONE_FOOT_RIGHT},
    {KINECT_BONE_HIP_LEFT, KINECT_BONE_KNEE_LEFT},
    {KINECT_BONE_KNEE_LEFT, KINECT_BONE_ANKLE_LEFT},
    {KINECT_BONE_ANKLE_LEFT, KINECT_BONE_FOOT_LEFT},
    {KINECT_BONE_SHOULDER_CENTER, KINECT_BONE_SPINE},
    {KINECT_BONE_SPINE, KINECT_BONE_HIP_CENTER},
    {KINECT_BONE_HIP_RIGHT, KINECT_BONE_HIP_CENTER},
    {KINECT_BONE_HIP_CENTER, KINECT_BONE_HIP_LEFT},
};

} // namespace

KinectAdapter_fake::~KinectAdapter_fake()
{
    m_deviceList.clear();
}

bool KinectAdapter_fake::init()
{
    m_initialised = 1;
    m_deviceList.clear();
    return true;
}

void KinectAdapter_fake::update(bool)
{
    // Nothing to advance: no device is ever listed.
}

s32 KinectAdapter_fake::getDeviceCount() const
{
    return static_cast<s32>(m_deviceList.size());
}

// Walks the list from its front, counting entries until the count reaches the index. A negative
// index, or one at or past the list's size, gives DEVICE_NONE.
DeviceId KinectAdapter_fake::getDeviceId(s32 index) const
{
    if (index < 0)
        return DeviceId::DEVICE_NONE;
    s32 i = 0;
    for (const KinectAdapterFakeDevice& device : m_deviceList)
    {
        if (i++ == index)
            return device.m_id;
    }
    return DeviceId::DEVICE_NONE;
}

Vec3d KinectAdapter_fake::getDeviceBodyPosition(DeviceId) const
{
    return Vec3d::Zero;
}

Vec3d KinectAdapter_fake::getDeviceBonePosition(DeviceId, KinectBoneEnum) const
{
    return Vec3d::Zero;
}

Vec3d KinectAdapter_fake::getDeviceBoneProjectedPosition(DeviceId, KinectBoneEnum, f32, f32) const
{
    return Vec3d::Zero;
}

Vec2d KinectAdapter_fake::getDeviceBoneProjectedPosition2D(DeviceId, KinectBoneEnum, f32, f32) const
{
    return Vec2d::Zero;
}

Vec3d KinectAdapter_fake::getDeviceSpineRelativeBonePosition(DeviceId id, KinectBoneEnum bone) const
{
    // Both hands stay at the spine's height, so no controlling pose is seen.
    return getDeviceBonePosition(id, bone) - getDeviceBonePosition(id, KINECT_BONE_SPINE);
}

// Valid indices run from 0 to 18. The index is unsigned, so this one test keeps the table read in
// range. On false both outputs keep their old values.
bool KinectAdapter_fake::getSkeletonBonePair(u32 index, KinectBoneEnum& from, KinectBoneEnum& to) const
{
    if (index >= BONE_PAIR_COUNT)
        return false;
    from = s_bonePairs[index].from;
    to = s_bonePairs[index].to;
    return true;
}

// Scales and shifts x and y, flips y, and ignores z. The origin maps to (0.5, 0.3), and a point at
// x = 1, y = 0.5 maps to (0.7, 0.1): a higher point gets a smaller y. The result is not clamped,
// so x = 3 gives 1.1.
Vec2d KinectAdapter_fake::mapKinectSpaceToDepthSpace(const Vec3d& position) const
{
    return Vec2d(0.2f * position.getX() + 0.5f, 0.5f - (0.4f * position.getY() + 0.2f));
}

void KinectAdapter_fake::getDeviceWillingnessToPlayDebug(DeviceId, f32& a, f32& b, f32& c, f32& d) const
{
    a = 0.0f;
    b = 0.0f;
    c = 0.0f;
    d = 0.0f;
}

// An id that is not in the list is ignored, so callers need not check it first.
void KinectAdapter_fake::setDeviceUserParam(DeviceId id, u32 param)
{
    if (KinectAdapterFakeDevice* device = findDevice(id))
        device->m_userParam = param;
}

// Clears the name before reporting failure, so a caller that reuses its string does not keep an
// older id.
bool KinectAdapter_fake::getDeviceXboxUserId(DeviceId, String8& name) const
{
    name.clear();
    return false;
}

// The pointer leads into m_deviceList itself, so it must not be kept across init, which clears the
// list.
KinectAdapterFakeDevice* KinectAdapter_fake::findDevice(DeviceId id)
{
    for (KinectAdapterFakeDevice& device : m_deviceList)
    {
        if (device.m_id == id)
            return &device;
    }
    return nullptr;
}

} // namespace QAN
