#include "adapters/Adapter_Kinect_fake/KinectAdapter_fake.h"
#include "adapters/Adapter_SmartGlass_fake/SmartGlassAdapter_fake.h"
#include "adapters/Adapter_UserGeneratedContent_fake/UserGeneratedContent_fake.h"
#include "adapters/Adapter_VideoFeed_fake/VideoFeedAdapter_fake.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "core/memory/Memory.h"
#include "core/strings/String8.h"

#include <gtest/gtest.h>

namespace
{

using namespace QAN;

// Ids a caller may pass: the "no device" id, small indices mistaken for ids
// and an arbitrary large one.
const DeviceId kIds[] = {DeviceId::DEVICE_NONE, DeviceId{0}, DeviceId{1}, DeviceId{0x123456789ABCull}};

// A failure is reported at the line in here, so the callers' traces are what tells which id and
// which phase it came from.
void expectZero(const Vec3d& v)
{
    EXPECT_EQ(v, Vec3d::Zero);
}

// Every per-device query gives the "no device" answer, whatever the id.
void expectNoDeviceAnswers(KinectAdapter_fake& camera)
{
    // With a count of 0, index 0 is already out of range, just as -1 and 5 are; such an index must
    // give the "no device" id.
    EXPECT_EQ(camera.getDeviceCount(), 0);
    for (s32 index : {0, 1, -1, 5})
        EXPECT_EQ(camera.getDeviceId(index), DeviceId::DEVICE_NONE) << index;

    for (const DeviceId& id : kIds)
    {
        SCOPED_TRACE(testing::Message() << "device " << id.m_id);
        EXPECT_FALSE(camera.isDeviceTracked(id));
        EXPECT_FALSE(camera.isDeviceSkeletallyTracked(id));
        expectZero(camera.getDeviceBodyPosition(id));
        EXPECT_EQ(camera.getSkeletonIndex(id), -1);
        EXPECT_EQ(camera.getBodyIndex(id), -1);
        EXPECT_EQ(camera.getIdentityIndex(id), -1);
        // The missing tracking id has all bits set, not 0, so a caller that tests for 0 would take
        // it for a real one.
        EXPECT_EQ(camera.getTrackingId(id), ~u64(0));
        // Not all the neutral answers are zero: the score is full and engagement below is a yes,
        // although the device is not tracked. Callers must not take either as a sign that a device
        // is there.
        EXPECT_EQ(camera.getTrackingScore(id), 1.0f);
        EXPECT_EQ(camera.getDeviceWillingnessToPlay(id), 0.0f);
        EXPECT_FALSE(camera.isDeviceActive(id));
        EXPECT_FALSE(camera.WasDeviceUsedBefore(id));
        EXPECT_FALSE(camera.isDeviceTemp(id));
        EXPECT_FALSE(camera.isDeviceScoreable(id));
        EXPECT_FALSE(camera.isDeviceBehindCover(id));
        EXPECT_EQ(camera.isDeviceEngaged(id), KINECT_DETECTION_RESULT_YES);
        EXPECT_EQ(camera.getDeviceIdentificationStatus(id), KINECT_IDENTIFICATION_NOT_RECOGNISED);
        EXPECT_EQ(camera.enrollDevice(id), KINECT_IDENTIFICATION_NOT_RECOGNISED);
        EXPECT_EQ(camera.unenrollDevice(id), 0);

        // A stored parameter has no device to land on.
        camera.setDeviceUserParam(id, 77);
        EXPECT_EQ(camera.getDeviceUserParam(id), 0u);

        // The values start at 9 so that the zeros prove the call wrote all four outputs.
        f32 a = 9.0f, b = 9.0f, c = 9.0f, d = 9.0f;
        camera.getDeviceWillingnessToPlayDebug(id, a, b, c, d);
        EXPECT_EQ(a, 0.0f);
        EXPECT_EQ(b, 0.0f);
        EXPECT_EQ(c, 0.0f);
        EXPECT_EQ(d, 0.0f);

        // Starts with text in it, because the call must empty the string even though it returns
        // false.
        String8 name("left over");
        EXPECT_FALSE(camera.getDeviceXboxUserId(id, name));
        EXPECT_TRUE(name.isEmpty());

        for (KinectBoneEnum bone : {KINECT_BONE_HIP_CENTER, KINECT_BONE_HAND_LEFT, KINECT_BONE_HAND_RIGHT, KINECT_BONE_FOOT_RIGHT})
        {
            // The projected positions are zero as well, and not the middle of the 640 by 480
            // picture.
            expectZero(camera.getDeviceBonePosition(id, bone));
            expectZero(camera.getDeviceBoneProjectedPosition(id, bone, 640.0f, 480.0f));
            EXPECT_EQ(camera.getDeviceBoneProjectedPosition2D(id, bone, 640.0f, 480.0f), Vec2d::Zero);
            // Hands at the spine's height: no controlling pose can be seen.
            expectZero(camera.getDeviceSpineRelativeBonePosition(id, bone));
        }
    }
    EXPECT_EQ(camera.getHorizontalFov(), 0.0f);
}

TEST(KinectAdapterFake, AnswersAsAbsentDeviceBeforeAndAfterInit)
{
    KinectAdapter_fake camera;
    EXPECT_FALSE(camera.isInitialised());
    {
        SCOPED_TRACE("before init");
        expectNoDeviceAnswers(camera);
    }

    EXPECT_TRUE(camera.init());
    EXPECT_TRUE(camera.isInitialised());
    // Both values of the flag are tried, as neither may bring a device to life.
    camera.update(true);
    camera.update(false);
    {
        SCOPED_TRACE("after init and updates");
        expectNoDeviceAnswers(camera);
    }
    camera.endIdentification();
    camera.term();
    EXPECT_EQ(camera.getDeviceCount(), 0);
}

TEST(KinectAdapterFake, SkeletonTopology)
{
    KinectAdapter_fake camera;
    EXPECT_EQ(camera.getSkeletonBoneCount(), 20u);
    ASSERT_EQ(camera.getSkeletonBonePairCount(), 19u);

    // The order of the segments and the direction of each are checked too. 19 segments that
    // connect 20 bones form a tree, with no closed loop: legs, spine and arms branch from bones 0
    // and 2.
    const s32 expected[19][2] = {{3, 2},   {2, 8},   {8, 9},   {9, 10},  {10, 11}, {2, 4},  {4, 5},
                                 {5, 6},   {6, 7},   {16, 17}, {17, 18}, {18, 19}, {12, 13}, {13, 14},
                                 {14, 15}, {2, 1},   {1, 0},   {16, 0},  {0, 12}};
    bool seen[KINECT_BONE_COUNT] = {};
    for (u32 i = 0; i < 19; ++i)
    {
        // The start value is no bone, so an output left unwritten cannot match the table.
        KinectBoneEnum from = KINECT_BONE_COUNT, to = KINECT_BONE_COUNT;
        ASSERT_TRUE(camera.getSkeletonBonePair(i, from, to)) << i;
        EXPECT_EQ(from, expected[i][0]) << i;
        EXPECT_EQ(to, expected[i][1]) << i;
        seen[from] = seen[to] = true;
    }
    // The segments join every bone of the skeleton.
    for (u32 bone = 0; bone < KINECT_BONE_COUNT; ++bone)
        EXPECT_TRUE(seen[bone]) << bone;

    // Out of range: an error, and the outputs are left alone.
    for (u32 index : {19u, 20u, 0xFFFFFFFFu})
    {
        // 19 is the first index past the end and 0xFFFFFFFF is what -1 becomes as u32. The outputs
        // start as a real bone here, to show that a refused call does not touch them.
        KinectBoneEnum from = KINECT_BONE_HEAD, to = KINECT_BONE_HEAD;
        EXPECT_FALSE(camera.getSkeletonBonePair(index, from, to)) << index;
        EXPECT_EQ(from, KINECT_BONE_HEAD);
        EXPECT_EQ(to, KINECT_BONE_HEAD);
    }
}

TEST(KinectAdapterFake, MapsCameraSpaceToDepthPicture)
{
    struct Case
    {
        Vec3d in;
        Vec2d out;
    };
    // The rows follow x' = 0.5 + 0.2 x and y' = 0.3 - 0.4 y, so up in space is up in a picture
    // whose y grows downwards. For (1, 1, 3) that gives 0.7 and -0.1: points outside the picture
    // are not clamped, and a negative depth changes nothing either.
    const Case cases[] = {
        {Vec3d(0.0f, 0.0f, 0.0f), Vec2d(0.5f, 0.3f)},
        {Vec3d(1.0f, 1.0f, 3.0f), Vec2d(0.7f, -0.1f)},
        {Vec3d(-2.5f, -0.5f, -7.0f), Vec2d(0.0f, 0.5f)},
        // Depth does not move the point.
        {Vec3d(1.0f, 1.0f, 100.0f), Vec2d(0.7f, -0.1f)},
    };
    KinectAdapter_fake camera;
    for (const Case& c : cases)
    {
        const Vec2d p = camera.mapKinectSpaceToDepthSpace(c.in);
        // Factors such as 0.2 and 0.4 have no exact float value, hence the small tolerance.
        EXPECT_NEAR(p.m_x, c.out.m_x, 1e-6f);
        EXPECT_NEAR(p.m_y, c.out.m_y, 1e-6f);
    }
}

TEST(VideoFeedAdapterFake, NoFeedOfAnyTypeAndTermIsRepeatable)
{
    VideoFeedAdapter_fake feed;
    EXPECT_TRUE(feed.init());
    feed.update();
    for (s32 type = 0; type < VIDEO_FEED_TYPE_COUNT; ++type)
        EXPECT_EQ(feed.acquireFeedTexture(static_cast<VIDEO_FEED_TYPE>(type)), nullptr) << type;
    feed.term();
    feed.term();
    // Asking after term is allowed and gives the same null as before it.
    EXPECT_EQ(feed.acquireFeedTexture(VIDEO_FEED_TYPE_COLOR), nullptr);
}

TEST(SmartGlassAdapterFake, NoDeviceNoTables)
{
    SmartGlassAdapter_fake companion;
    // Unlike the other three stubs, this one reports failure from init; the calls after it must
    // still work and find nothing.
    EXPECT_FALSE(companion.init());
    companion.update();
    EXPECT_EQ(companion.getActionCount(), 0u);
    EXPECT_EQ(companion.getResultCount(), 0u);
    EXPECT_FALSE(companion.isClientListChanged());
    // The bound itself is included, so the index just past the last device must also give an empty
    // entry.
    for (u32 i = 0; i <= SmartGlassAdapter::MAX_DEVICES; ++i)
    {
        EXPECT_EQ(companion.getDevice(i).deviceId, 0u) << i;
        EXPECT_EQ(companion.getDevice(i).isConnected, 0) << i;
    }
    companion.term();
}

TEST(UserGeneratedContentFake, StartsAndStopsWithoutService)
{
    UserGeneratedContent_fake content;
    EXPECT_TRUE(content.init());
    content.update();
    content.term();
    // term does not unregister the adapter; the pointer stays until the object is destroyed.
    EXPECT_EQ(UserGeneratedContentAdapter::getptr(), &content);
}

// Each stub registers as its interface's instance for the whole of its life,
// whether created on the stack or by a registry in its category.
TEST(AbsentDeviceStubs, RegisterAsInterfaceInstance)
{
    {
        // An object created in a memory category is released with deleteCategory and not with
        // plain delete. The pointer must be null afterwards, or callers would reach a destroyed
        // adapter.
        KinectAdapter_fake* camera = new (MemoryId::mId_Singleton) KinectAdapter_fake();
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(KinectAdapter::getptr(), camera);
        deleteCategory(camera);
        EXPECT_EQ(KinectAdapter::getptr(), nullptr);
    }
    {
        VideoFeedAdapter_fake* feed = new (MemoryId::mId_Singleton) VideoFeedAdapter_fake();
        ASSERT_NE(feed, nullptr);
        EXPECT_EQ(VideoFeedAdapter::getptr(), feed);
        deleteCategory(feed);
        EXPECT_EQ(VideoFeedAdapter::getptr(), nullptr);
    }
    {
        SmartGlassAdapter_fake* companion = new (MemoryId::mId_Singleton) SmartGlassAdapter_fake();
        ASSERT_NE(companion, nullptr);
        EXPECT_EQ(SmartGlassAdapter::getptr(), companion);
        deleteCategory(companion);
        EXPECT_EQ(SmartGlassAdapter::getptr(), nullptr);
    }
    {
        // On the stack the closing brace ends the object's life, so the check for null stands
        // outside the block.
        UserGeneratedContent_fake content;
        EXPECT_EQ(UserGeneratedContentAdapter::getptr(), &content);
    }
    EXPECT_EQ(UserGeneratedContentAdapter::getptr(), nullptr);
}

} // namespace
