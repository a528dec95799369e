// The four animation resources on the resource manager's loader thread,
// reading the demo character's files (cooked from the default data's
// sources) out of a bundle the packing tool makes.

#include "AnimDemoFixture.h"
#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "core/Log.h"
#include "core/file/FileServer.h"
#include "engine/animation/AnimManager.h"
#include "engine/animation/AnimMarkerEvent.h"
#include "engine/animation/AnimMeshVertexResource.h"
#include "engine/animation/AnimPatchBankResource.h"
#include "engine/animation/AnimSkeletonResource.h"
#include "engine/animation/AnimTrack.h"
#include "engine/animation/AnimTrackResource.h"
#include "engine/file/BundleManager.h"
#include "engine/file/FileTestSupport.h"
#include "engine/file/PackedBundles.h"
#include "engine/resources/ResourceContainer.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/unCompressManager.h"

#include <gtest/gtest.h>

using namespace QAN;

using AnimResourceTest = QANTest::AnimDemoFixture;

// All six ids are added before the single load, so five good files and one empty one go through
// the same pass. Each resource is then reached through its id, cast to its concrete type and asked
// for the object it owns.
TEST_F(AnimResourceTest, DemoCharacterLoadsOnTheLoaderThread)
{
    const ResourceID skeleton = add(ResourceType_AnimSkeleton, "character.skl");
    const ResourceID bank = add(ResourceType_AnimPatchBank, "character.pbk");
    const ResourceID mesh = add(ResourceType_AnimMeshVertex, "character.amv");
    const ResourceID idle = add(ResourceType_AnimTrack, "idle.anm");
    const ResourceID wave = add(ResourceType_AnimTrack, "wave.anm");
    const ResourceID empty = add(ResourceType_AnimSkeleton, "empty.skl");
    {
        LogSilencer quiet;
        m_container.loadResources();
        frames();
    }
    // The id of empty.skl is left out here on purpose: its load has to fail, and that must not
    // keep the other five from loading.
    for (const ResourceID& id : {skeleton, bank, mesh, idle, wave})
        EXPECT_TRUE(id.getResource()->isPhysicallyLoaded()) << id.getResource()->getPath().toString8().cStr();

    AnimSkeleton* bones = static_cast<AnimSkeletonResource*>(skeleton.getResource())->getOwnerData();
    ASSERT_NE(bones, nullptr);
    EXPECT_EQ(bones->getBoneCount(), 6u);
    EXPECT_EQ(bones->getRootIndex(), 0);
    // Post-processed on load: the polyline's chain is in the minimal list.
    EXPECT_EQ(bones->m_BonesMinimumUpdateOrdered.size(), 4u);

    AnimPatchBank* patches = static_cast<AnimPatchBankResource*>(bank.getResource())->getOwnerData();
    ASSERT_NE(patches, nullptr);
    // Matching the bank's bones to a skeleton is a separate step made after both are loaded. It
    // takes the skeleton's id, and the question on the next line is asked for that same id.
    patches->ComputeBoneInMainSkeleton(skeleton);
    EXPECT_TRUE(patches->IsBoneComputedInMainSkeleton(skeleton));
    EXPECT_EQ(patches->getTemplate(StringID("arm"))->m_computeBonesOK, 1);

    EXPECT_EQ(static_cast<AnimMeshVertexResource*>(mesh.getResource())->getOwnerData()->getAnimCount(), 2u);
    AnimTrack* waveTrack = static_cast<AnimTrackResource*>(wave.getResource())->getTrack();
    ASSERT_NE(waveTrack, nullptr);
    EXPECT_TRUE(waveTrack->isCompressed());
    // A marker is looked up by its event class and its name together, and the answer is its frame
    // as a float, here 29 for "stop".
    EXPECT_EQ(waveTrack->GetEventFrame(AnimGameplayEvent::GetClassCRCStatic(), StringID("stop")), 29.f);

    // An empty cooked file leaves the resource without data, in error.
    EXPECT_EQ(static_cast<AnimSkeletonResource*>(empty.getResource())->getOwnerData(), nullptr);
    EXPECT_FALSE(empty.getResource()->isPhysicallyLoaded());

    // Loading a loaded track or baked mesh again keeps the same object.
    AnimTrackResource& idleResource = *static_cast<AnimTrackResource*>(idle.getResource());
    // The pointer is taken before the second load, so comparing it afterwards shows that the track
    // was not replaced. Code holding the track's address relies on this.
    AnimTrack* before = idleResource.getTrack();
    EXPECT_TRUE(idleResource.tryLoadFile());
    EXPECT_EQ(idleResource.getTrack(), before);
    AnimMeshVertexResource& meshResource = *static_cast<AnimMeshVertexResource*>(mesh.getResource());
    AnimMeshVertex* meshBefore = meshResource.getOwnerData();
    EXPECT_TRUE(meshResource.tryLoadFile());
    EXPECT_EQ(meshResource.getOwnerData(), meshBefore);
}

TEST(AnimResource, ClassIdentity)
{
    // One path serves all four resources: constructing them reads nothing, and the type comes from
    // the class, since this name has no extension to tell it.
    const Path path("world/demo/x");
    AnimTrackResource track(path);
    AnimSkeletonResource skeleton(path);
    AnimPatchBankResource bank(path);
    AnimMeshVertexResource mesh(path);
    // The track's row expects this base class CRC as its own, while the other three classes each
    // report a CRC made from their own name.
    const u32 resourceCRC = Resource::GetClassCRCStatic();
    const struct
    {
        Resource* resource;
        u32 own;
        ResourceType type;
    } rows[] = {
        {&track, resourceCRC, ResourceType_AnimTrack},
        {&skeleton, classCRC("AnimSkeletonResource"), ResourceType_AnimSkeleton},
        {&bank, classCRC("AnimPatchBankResource"), ResourceType_AnimPatchBank},
        {&mesh, classCRC("AnimMeshVertexResource"), ResourceType_AnimMeshVertex},
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(row.resource->GetObjectClassCRC(), row.own);
        EXPECT_TRUE(row.resource->IsClassCRC(row.own));
        EXPECT_TRUE(row.resource->IsClassCRC(resourceCRC));
        EXPECT_EQ(row.resource->getType(), row.type);
    }
    // Sharing a base class is not enough to match: a resource answers yes to its own CRC and to
    // the base's, but no to a sibling's.
    EXPECT_FALSE(track.IsClassCRC(classCRC("AnimSkeletonResource")));
    EXPECT_FALSE(skeleton.IsClassCRC(classCRC("AnimPatchBankResource")));

    // A failed load answers false and keeps no data.
    AnimManager manager;
    // Both calls must return false rather than stop the test, and the getters must then give null,
    // which callers have to check for.
    EXPECT_FALSE(skeleton.tryLoadFile());
    EXPECT_EQ(skeleton.getOwnerData(), nullptr);
    EXPECT_FALSE(track.tryLoadFile());
    EXPECT_EQ(track.getTrack(), nullptr);
}
