// Crowds of baked animation meshes on one actor: stored instances built
// z-sorted into depth partitions, frames stepped by the engine's frame
// counter, the actor's frame and box, the draw requests handed to the
// animation manager, and the instance data read back or refused.

#include "AnimCook.h"
#include "DrawableCook.h"
#include "ViewStateTestSupport.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/actors/components/AnimMeshVertexComponent.h"
#include "engine/animation/AnimManager.h"
#include "engine/animation/AnimMeshVertex.h"
#include "engine/animation/AnimMeshVertexResource.h"
#include "engine/singleton/Singletons.h"
#include "gameplay/Events/GameplayEvents.h"

#include <gtest/gtest.h>

#include <vector>

namespace AnimMeshVertexComponentTestSupport
{

using namespace QAN;

// Three animations: "walk" of 40 frames, "wave" of 12, "empty" without
// frames; each animation's box is the unit square.
class CrowdTest : public QANTest::ViewStateFixture
{
protected:
    // The base fixture is set up first. The mesh set is then filled by hand, and the last call
    // empties the manager's request lists so that a test counts just the requests it makes itself.
    void SetUp() override
    {
        ViewStateFixture::SetUp();
        const char* names[] = {"walk", "wave", "empty"};
        // Runs parallel to the names: entry a gives both the size of frame table a and the index
        // that the name maps to, so "wave" becomes animation 1 with 12 frames. The zero lets tests
        // reach an animation that has no frame to show.
        const u32 frames[] = {40, 12, 0};
        m_amv = new (MemoryId::mId_Resource) AnimMeshVertex();
        m_amv->m_frameIndexToMeshDataByAnim.resize(3);
        for (u32 a = 0; a < 3; ++a)
        {
            m_amv->m_frameIndexToMeshDataByAnim[a].resize(frames[a]);
            m_amv->m_animAABB.push_back(AABB(Vec2d(0.0f, 0.0f), Vec2d(1.0f, 1.0f)));
            m_amv->m_animToIndex.set(StringID(names[a]).getId(), a);
        }
        // The resource holds a plain pointer to a mesh set that the fixture keeps owning. TearDown
        // has to clear it before deleting the set.
        m_resource.m_pOwnerData = m_amv;
        m_manager = AnimManager::getptr();
        ASSERT_NE(m_manager, nullptr);
        m_manager->animMeshVertexStart(1);
    }
    // The order matters. Requests hold ranges into the components' instance lists, so they are
    // dropped before the base fixture is torn down. The mesh set is deleted last, once the
    // resource no longer points at it.
    void TearDown() override
    {
        m_manager->animMeshVertexStart(1);
        ViewStateFixture::TearDown();
        m_resource.m_pOwnerData = nullptr;
        deleteCategory(m_amv);
    }
    // A crowd whose mesh set is loaded (or not) and whose stored instances
    // stand at these depths, named as given (cycling).
    AnimMeshVertexComponent* crowd(const std::vector<f32>& depths, bool withMesh = true,
                                   std::vector<const char*> names = {"walk"}, int draw2D = 0)
    {
        auto* t = new (MemoryId::mId_Serialization) AnimMeshVertexComponent_Template();
        t->m_draw2D = draw2D;
        if (withMesh)
            t->m_amvResourceID = ResourceID(&m_resource);
        // Later expectations build on this position: world depths are 1 plus the partition's
        // depth, and boxes are placed from (2, 3).
        AnimMeshVertexComponent* c =
                addWith<AnimMeshVertexComponent>("crowd", t, Vec3d(2.0f, 3.0f, 1.0f));
        for (u32 i = 0; i < depths.size(); ++i)
        {
            // Instance i stands at x = i, which keeps instances apart and makes the set's box easy
            // to work out. The names must not be empty, since the index is taken modulo their
            // count.
            SingleAnimData d;
            d.m_animName = StringID(names[i % names.size()]);
            d.m_pos = Vec3d(f32(i), 0.0f, depths[i]);
            c->m_animList.push_back(d);
        }
        // The drawn list is built here from the stored instances, so they must all be in place
        // before this call. Without a mesh set the call leaves the drawn list empty.
        c->onResourceLoaded();
        return c;
    }
    // Writes the counter that Update measures elapsed frames from. It belongs to a singleton, so a
    // test that changes it should put it back.
    static void setEngineFrame(u32 frame) { Singletons::get()->m_currentFrame = frame; }
    const AnimManager::AMVData& requests(int is2D = 0) const { return m_manager->getAMVData(u32(is2D)); }

    // As a member it exists before SetUp asks for the manager's pointer, and it is destroyed after
    // TearDown has used that pointer for the last time.
    QANTools::ScopedAnimManager m_scoped;
    AnimManager* m_manager = nullptr;
    AnimMeshVertex* m_amv = nullptr;
    AnimMeshVertexResource m_resource{Path("crowd/dancers.amv")};
};

// Serializes into a memory archive opened for writing and copies the bytes out, because the
// archive and its buffer end with the function.
template <typename T>
std::vector<u8> writeInstance(T& object)
{
    ArchiveMemory archive(false);
    CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    object.Serialize(&writer, 0);
    return std::vector<u8>(archive.getData(), archive.getData() + archive.getSize());
}

// Success is judged by the reader's error flag after the whole object has been read, so a failure
// at any field along the way makes the result false.
template <typename T>
bool readInstance(T& object, const std::vector<u8>& bytes)
{
    ArchiveMemory archive(bytes.data(), u32(bytes.size()));
    CSerializerObjectBinary reader;
    reader.Init(&archive, 0);
    object.Serialize(&reader, 0);
    return !reader.hasError();
}

} // namespace AnimMeshVertexComponentTestSupport

using namespace AnimMeshVertexComponentTestSupport;

TEST_F(CrowdTest, StoredInstancesAreSortedAndCutIntoDepthPartitions)
{
    struct Part
    {
        u32 begin;
        u32 size;
        f32 z;
    };
    struct Case
    {
        std::vector<f32> depths;
        std::vector<Part> parts;
    };
    // The range counts from a partition's first instance; a lone partition
    // sits at the actor's depth.
    const Case cases[] = {
            {{0.0f, 5.0f, 20.0f}, {{0, 2, 0.0f}, {2, 1, 20.0f}}},
            {{0.0f, 8.0f, 16.0f}, {{0, 2, 0.0f}, {2, 1, 16.0f}}},
            {{20.0f, 0.0f, 5.0f}, {{0, 2, 0.0f}, {2, 1, 20.0f}}},
            {{3.0f, 4.0f, 5.0f}, {{0, 3, 0.0f}}},
            {{-30.0f, -15.0f, -5.0f, 12.0f}, {{0, 1, -30.0f}, {1, 2, -15.0f}, {3, 1, 12.0f}}},
    };
    for (const Case& k : cases)
    {
        // Drops the requests of the previous case, so that the size checked below counts this
        // crowd's partitions alone.
        m_manager->animMeshVertexStart(1);
        AnimMeshVertexComponent* c = crowd(k.depths);
        ASSERT_EQ(c->getAMVCount(), k.depths.size());
        for (u32 i = 1; i < c->getAMVCount(); ++i)
            EXPECT_LE(c->getAMV(i - 1)->m_transform.m_z, c->getAMV(i)->m_transform.m_z);
        // A partition is measured from its first instance, not from the previous one. With depths
        // 0, 8, 16 each step is 8, yet 16 is too far from 0 and starts a second partition. In the
        // last case -5 joins -15 at a distance of 10, while -15 is cut from -30 at 15.
        ASSERT_EQ(c->m_amvPartitionList.size(), k.parts.size()) << k.depths[0];
        for (u32 p = 0; p < k.parts.size(); ++p)
        {
            EXPECT_EQ(c->m_amvPartitionList[p].m_begin, k.parts[p].begin);
            EXPECT_EQ(c->m_amvPartitionList[p].m_size, k.parts[p].size);
            EXPECT_FLOAT_EQ(c->m_amvPartitionList[p].m_z, k.parts[p].z);
        }
        // One request per partition, at the actor's depth plus its own.
        c->batchPrimitives(viewList());
        ASSERT_EQ(requests().m_size, k.parts.size());
        for (u32 p = 0; p < k.parts.size(); ++p)
        {
            const AMVInfo& batch = requests().m_infoList[p];
            // The partition depth is relative to the actor, which stands at 1: a partition at 20
            // is requested at 21, and one at -30 at -29. The lone partition of depths 3, 4, 5 has
            // depth 0 and is requested at 1.
            EXPECT_FLOAT_EQ(batch.m_baseData.m_z, 1.0f + k.parts[p].z);
            ASSERT_EQ(batch.m_elementList.size(), 1u);
            // The end is one past the last instance, so the difference is the partition's size.
            EXPECT_EQ(batch.m_elementList[0].m_animListEnd - batch.m_elementList[0].m_animListBegin,
                      std::ptrdiff_t(k.parts[p].size));
        }
    }

    // A resize that disables partitions does so for good.
    AnimMeshVertexComponent* c = crowd({0.0f, 5.0f, 20.0f});
    // The second argument turns partitioning off. Passing false in the next resize does not turn
    // it back on, so the list stays empty and the batch falls back to one request at the actor's
    // own depth.
    c->resizeAMVList(3, true);
    EXPECT_TRUE(c->m_amvPartitionList.empty());
    c->resizeAMVList(4, false);
    EXPECT_TRUE(c->m_amvPartitionList.empty());
    m_manager->animMeshVertexStart(1);
    c->batchPrimitives(viewList());
    ASSERT_EQ(requests().m_size, 1u);
    EXPECT_FLOAT_EQ(requests().m_infoList[0].m_baseData.m_z, 1.0f);

    // 2D draws the whole list as one request, partitions or not.
    m_manager->animMeshVertexStart(1);
    // The same depths give two partitions in 3D. The template's 2D setting moves drawing to the 2D
    // pass, whose requests are kept in the manager's list 1.
    AnimMeshVertexComponent* flat = crowd({0.0f, 5.0f, 20.0f}, true, {"walk"}, 1);
    EXPECT_TRUE(flat->needsDraw2D());
    EXPECT_FALSE(flat->needsDraw());
    flat->batchPrimitives2D(viewList());
    EXPECT_EQ(requests(1).m_size, 1u);
}

TEST_F(CrowdTest, AnimationsByNameAndFramesByEngineFrames)
{
    // Set before the crowd is built, so that the first case's move to 105 counts as five elapsed
    // frames.
    setEngineFrame(100);
    AnimMeshVertexComponent* c = crowd({0.0f, 1.0f, 2.0f, 3.0f}, true, {"walk", "wave", "nobody", "empty"});
    ASSERT_EQ(c->getAMVCount(), 4u);
    EXPECT_EQ(c->getAMV(0)->m_anim, 0u);
    EXPECT_EQ(c->getAMV(1)->m_anim, 1u);
    EXPECT_EQ(c->getAMV(2)->m_anim, 0u) << "an unknown name plays the first animation";
    EXPECT_EQ(c->getAMV(3)->m_anim, 2u);
    EXPECT_FALSE(c->needsUpdate()) << "frames move only through the setters by default";

    struct Case
    {
        u32 instance;
        u32 anim;
        u32 from;
        u32 frames;
        u32 to;
    };
    // Frames advance by the counter's change, modulo the animation's length: 38 + 5 = 43 gives 3
    // of 40, and 0 + 45 gives 5. The last two rows cover lengths that cannot be used as a divisor:
    // zero frames, and an index with no frame table.
    const Case cases[] = {
            {0, 0, 38, 5, 3},   // 40 frames wrap
            {1, 1, 2, 5, 7},    // 12 frames
            {2, 0, 0, 45, 5},   // several laps since the last advance
            {3, 2, 0, 5, 0},    // no frames: stays at 0
            {3, 9, 6, 5, 6},    // an index past the set is left alone
    };
    u32 now = 100;
    for (const Case& k : cases)
    {
        // The animation is set before the frame because changing it resets the frame to 0, which
        // would discard the starting value.
        c->setAMVAnim(k.instance, k.anim);
        EXPECT_EQ(c->getAMV(k.instance)->m_frame, 0u) << "a new animation starts at frame 0";
        c->setAMVFrame(k.instance, k.from);
        // The counter runs on across cases, to 105, 110, 155, 160 and 165, so each Update sees
        // just the frames added since the one before.
        now += k.frames;
        setEngineFrame(now);
        // The time step amounts to one frame at 60 Hz, while most cases expect five or more. The
        // result therefore shows that the counter, not the time step, drives the animation. The
        // direct call works although the component does not ask for updates.
        c->Update(1.0f / 60.0f);
        EXPECT_EQ(c->getAMV(k.instance)->m_frame, k.to) << k.instance << " anim " << k.anim;
    }

    // Indices past the list change nothing and write nowhere.
    const LogSilencer quiet;
    // Index 4 equals the count and is the first one out of range; 99 lies far beyond it.
    c->setAMVFrame(4, 7);
    c->setAMVAnim(99, 1);
    c->setAMVColor(4, Color::black());
    EXPECT_EQ(c->getAMV(4), nullptr);
    EXPECT_EQ(c->getAMVCount(), 4u);
    // The counter outlives this test, so it is put back to 0 rather than left at 165.
    setEngineFrame(0);
}

TEST_F(CrowdTest, ActorFrameMirrorsPlacesAndBoundsTheSet)
{
    AnimMeshVertexComponent* c = crowd({0.0f, 10.0f});
    // Instance 1 stands at x = 1: its unit box spans [1, 2] locally.
    EXPECT_EQ(c->m_localAABB.getMin(), Vec2d(0.0f, 0.0f));
    // The union of the unit boxes at x = 0 and x = 1. Depth plays no part in it.
    EXPECT_EQ(c->m_localAABB.getMax(), Vec2d(2.0f, 1.0f));
    Actor* actor = c->GetActor();

    struct Case
    {
        int flip;
        Vec2d scale;
        Vec2d min;
        Vec2d max;
    };
    // The actor stands at (2, 3): a flip mirrors the set about it.
    const Case cases[] = {
            {0, Vec2d(1.0f, 1.0f), Vec2d(2.0f, 3.0f), Vec2d(4.0f, 4.0f)},
            {1, Vec2d(1.0f, 1.0f), Vec2d(0.0f, 3.0f), Vec2d(2.0f, 4.0f)},
            {0, Vec2d(2.0f, 3.0f), Vec2d(2.0f, 3.0f), Vec2d(6.0f, 6.0f)},
    };
    for (const Case& k : cases)
    {
        actor->setIsFlipped(k.flip);
        actor->setScale(k.scale);
        const Transform3d frame = c->getActorTransform(false);
        const Vec3d p = frame.transformPos(Vec3d(1.0f, 1.0f, 0.0f));
        EXPECT_FLOAT_EQ(p.m_x, 2.0f + (k.flip ? -k.scale.m_x : k.scale.m_x));
        EXPECT_FLOAT_EQ(p.m_y, 3.0f + k.scale.m_y);
        EXPECT_FLOAT_EQ(p.m_z, 1.0f);
        // The local box (0, 0) to (2, 1) is scaled, mirrored and then moved. Scale (2, 3) gives
        // (4, 3), plus (2, 3) is (6, 6). A flip turns x from [0, 2] into [-2, 0], so the corners
        // must be put back in order to give [0, 2] in the world.
        const AABB box = c->getAABB();
        EXPECT_EQ(box.getMin(), k.min) << k.flip;
        EXPECT_EQ(box.getMax(), k.max) << k.flip;
    }
    // The 2D frame turns y down and has no depth.
    actor->setIsFlipped(0);
    // The last case left a scale of (2, 3). With it reset, the local point (0, 1) lands at 3 - 1 =
    // 2.
    actor->setScale(Vec2d(1.0f, 1.0f));
    const Vec3d down = c->getActorTransform(true).transformPos(Vec3d(0.0f, 1.0f, 0.0f));
    EXPECT_FLOAT_EQ(down.m_y, 2.0f);
    EXPECT_FLOAT_EQ(down.m_z, 0.0f);
}

TEST_F(CrowdTest, ShowSetsTheRequestAlphaAndNothingIsDrawnWithoutTheMesh)
{
    AnimMeshVertexComponent* c = crowd({0.0f});
    EventShow show(0.4f, 2.0f);
    c->GetActor()->onEvent(&show);
    EXPECT_FLOAT_EQ(c->getAlpha(), 0.4f) << "at once, even with a transition time";
    c->batchPrimitives(viewList());
    ASSERT_EQ(requests().m_size, 1u);
    // The shown alpha multiplies the component's own colour alpha instead of replacing it.
    EXPECT_FLOAT_EQ(requests().m_infoList[0].m_baseData.m_primitiveParam.m_colorFactor.m_a,
                    0.4f * c->m_primitiveParam.m_colorFactor.m_a);

    // Without the mesh set nothing is built and nothing reaches the manager,
    // even once a caller has filled the list itself.
    m_manager->animMeshVertexStart(1);
    AnimMeshVertexComponent* bare = crowd({0.0f, 5.0f}, false);
    EXPECT_EQ(bare->getAMVCount(), 0u);
    // Gives the list two instances, so that the empty requests below come from the missing mesh
    // set and not from an empty list.
    bare->resizeAMVList(2, false);
    bare->batchPrimitives(viewList());
    bare->batchPrimitives2D(viewList());
    bare->Update(1.0f / 60.0f);
    EXPECT_EQ(requests(0).m_size, 0u);
    EXPECT_EQ(requests(1).m_size, 0u);
}

TEST(CrowdData, InstanceDataReadsBackAndCutsAreRefused)
{
    AnimMeshVertexComponent written;
    for (int i = 0; i < 2; ++i)
    {
        // The two records differ in name, position and flip, so reading one in place of the other
        // would show.
        SingleAnimData d;
        d.m_animName = StringID(i ? "wave" : "walk");
        d.m_pos = Vec3d(f32(i), 2.0f, 5.0f * f32(i));
        d.m_scale = Vec2d(0.5f, 0.5f);
        d.m_flip = bbool(i);
        written.m_animList.push_back(d);
    }
    written.m_mergeRange = 4.0f;
    written.m_localAABB = AABB(Vec2d(-1.0f, 0.0f), Vec2d(3.0f, 2.0f));
    const std::vector<u8> bytes = writeInstance(written);

    AnimMeshVertexComponent read;
    ASSERT_TRUE(readInstance(read, bytes));
    ASSERT_EQ(read.m_animList.size(), 2u);
    EXPECT_EQ(read.m_animList[1].m_animName, StringID("wave"));
    EXPECT_EQ(read.m_animList[1].m_pos, Vec3d(1.0f, 2.0f, 5.0f));
    EXPECT_EQ(read.m_animList[1].m_flip, 1);
    EXPECT_FLOAT_EQ(read.m_mergeRange, 4.0f);
    EXPECT_EQ(read.m_localAABB.getMax(), Vec2d(3.0f, 2.0f));

    const LogSilencer quiet;
    // Tries each proper prefix, from no bytes to one byte short. The full length was accepted
    // above, so the data has no optional tail that could be left out unnoticed.
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        AnimMeshVertexComponent cut;
        EXPECT_FALSE(readInstance(cut, std::vector<u8>(bytes.begin(), bytes.begin() + std::ptrdiff_t(n))))
                << "cut at " << n;
    }
    // A count far beyond the bytes is refused before anything is made.
    // The count is the first four bytes where an empty list's data differs.
    AnimMeshVertexComponent empty;
    const std::vector<u8> none = writeInstance(empty);
    size_t diff = 0;
    // Counts are stored high byte first: 2 and 0 differ in the lowest byte, so the search stops on
    // the count's fourth byte and its highest byte lies three before it.
    while (diff < none.size() && none[diff] == bytes[diff])
        ++diff;
    ASSERT_GE(diff, 3u);
    std::vector<u8> huge = bytes;
    // Turns the count 2 into 0x7F000002, over two thousand million instances, while the data still
    // holds two.
    huge[diff - 3] = 0x7F;
    AnimMeshVertexComponent hostile;
    EXPECT_FALSE(readInstance(hostile, huge));
}

TEST(CrowdData, CookerReadsInstancesAndRowsAndRefusesBadOnes)
{
    struct Case
    {
        const char* key;
        const char* value;
        bool ok;
        u32 count;      // instances after the option
        Vec3d lastPos;  // of the last instance
        Vec2d lastScale;
        int lastFlip;
    };
    // An instance is a name and a position, then optional fields for scale, one value not checked
    // here, and a flip of 0 or 1. A row is a name, count, start and step, with an optional scale.
    // Its last instance is start + (count - 1) * step: for 4 instances x is -1 + 3 * 0.5 = 0.5 and
    // z is 3 * -1 = -3. Counts of 0 and 10001 are refused.
    const Case cases[] = {
            {"instance", "idle:1,2,3", true, 1, Vec3d(1, 2, 3), Vec2d(1, 1), 0},
            {"instance", "wave:0,0,-2:2,3:90:1", true, 1, Vec3d(0, 0, -2), Vec2d(2, 3), 1},
            {"row", "idle:4:-1,0,0:0.5,0,-1:1.5,1.5", true, 4, Vec3d(0.5f, 0, -3), Vec2d(1.5f, 1.5f), 0},
            {"row", "idle:0:0,0,0:1,0,0", false, 0, Vec3d(), Vec2d(), 0},
            {"row", "idle:10001:0,0,0:1,0,0", false, 0, Vec3d(), Vec2d(), 0},
            {"row", "idle:3:0,0,0", false, 0, Vec3d(), Vec2d(), 0},
            {"instance", ":1,2,3", false, 0, Vec3d(), Vec2d(), 0},
            {"instance", "idle:1,2", false, 0, Vec3d(), Vec2d(), 0},
            {"instance", "idle:1,2,3:1,1:0:1:extra", false, 0, Vec3d(), Vec2d(), 0},
            {"instance", "idle:1,2,3:1,1:0:2", false, 0, Vec3d(), Vec2d(), 0},
            {"mergeRange", "2.5", true, 0, Vec3d(), Vec2d(), 0},
            {"mergeRange", "wide", false, 0, Vec3d(), Vec2d(), 0},
    };
    for (const Case& k : cases)
    {
        // A new component for each case, so the instance count comes from this option alone.
        AnimMeshVertexComponent crowd;
        EXPECT_EQ(QANTools::DrawableCook::componentOption(k.key, k.value, crowd), k.ok) << k.key << "=" << k.value;
        if (!k.ok)
            continue;
        ASSERT_EQ(crowd.m_animList.size(), k.count) << k.value;
        // An accepted option may add no instances, as mergeRange does. Going on would wrap the
        // unsigned index k.count - 1 around to a huge value.
        if (k.count == 0)
            continue;
        const SingleAnimData& last = crowd.m_animList[k.count - 1];
        EXPECT_EQ(last.m_pos, k.lastPos) << k.value;
        EXPECT_EQ(last.m_scale, k.lastScale) << k.value;
        EXPECT_EQ(last.m_flip, k.lastFlip) << k.value;
    }
    // The table checks just that mergeRange is accepted, so the stored value is checked here.
    AnimMeshVertexComponent ranged;
    ASSERT_TRUE(QANTools::DrawableCook::componentOption("mergeRange", "2.5", ranged));
    EXPECT_FLOAT_EQ(ranged.m_mergeRange, 2.5f);
}
