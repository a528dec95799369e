// The three 3D resources on the resource manager's loader thread, reading the
// demo 3D character (cooked from the default data's sources) and damaged
// files out of a bundle; a clip set resolving its clips from them.

#include "engine/animation3D/Animation3D.h"
#include "engine/animation3D/Animation3DResource.h"
#include "engine/animation3D/Animation3DSet.h"
#include "engine/animation3D/Mesh3D.h"
#include "engine/animation3D/Mesh3DResource.h"
#include "engine/animation3D/Skeleton3D.h"
#include "engine/animation3D/Skeleton3DResource.h"
#include "core/Log.h"
#include "tests/engine/animation/AnimDemoFixture.h"

#include <gtest/gtest.h>

using namespace QAN;

using Anim3DResourceTest = QANTest::AnimDemoFixture;

TEST_F(Anim3DResourceTest, DemoCharacterLoadsAndDamagedFilesFail)
{
    const ResourceID skeleton = add(ResourceType_Skeleton3D, "character3d.s3d");
    const ResourceID mesh = add(ResourceType_Mesh3D, "character3d.m3d");
    const ResourceID clip = add(ResourceType_Animation3D, "character3d.a3d");
    const ResourceID cycle = add(ResourceType_Skeleton3D, "cycle.s3d");
    const ResourceID still = add(ResourceType_Animation3D, "still.a3d");
    const ResourceID broken = add(ResourceType_Mesh3D, "broken.m3d");
    const ResourceID missing = add(ResourceType_Mesh3D, "missing.m3d");
    {
        LogSilencer quiet;
        m_container.loadResources();
        frames();
    }
    for (const ResourceID& id : {skeleton, mesh, clip})
        EXPECT_TRUE(id.getResource()->isPhysicallyLoaded()) << id.getResource()->getPath().toString8().cStr();
    for (const ResourceID& id : {cycle, still, broken, missing})
        EXPECT_FALSE(id.getResource()->isPhysicallyLoaded()) << id.getResource()->getPath().toString8().cStr();

    EXPECT_EQ(skeleton.getResource()->getType(), ResourceType_Skeleton3D);
    EXPECT_TRUE(skeleton.getResource()->IsClassCRC(Resource::GetClassCRCStatic()));
    EXPECT_EQ(Mesh3DResource::GetClassCRCStatic(), StringID("Mesh3DResource").getId());
    const Skeleton3D* bones = static_cast<Skeleton3DResource*>(skeleton.getResource())->m_skeleton3D;
    ASSERT_NE(bones, nullptr);
    EXPECT_EQ(bones->getMaxBones(), 3);
    const Mesh3D* geometry = static_cast<Mesh3DResource*>(mesh.getResource())->m_mesh3D;
    ASSERT_NE(geometry, nullptr);
    EXPECT_TRUE(geometry->m_DynamicVB);
    EXPECT_EQ(geometry->getBVMax(), Vec3d(0.5f, 2, 0.5f));
    // A failed load leaves an empty object behind, never a half-read one.
    const Mesh3D* empty = static_cast<Mesh3DResource*>(broken.getResource())->m_mesh3D;
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->m_ListVertex.empty());
    EXPECT_FALSE(empty->m_DynamicVB);
    EXPECT_TRUE(static_cast<Skeleton3DResource*>(cycle.getResource())->m_skeleton3D->m_ListBones.empty());

    // Named clips: postSerialize requests the resources, resolve times them;
    // a set with an unloadable clip stays unresolved and retries in full.
    Animation3DSet_Template tpl;
    for (const char* path : {"world/demo/character3d.a3d", "world/demo/still.a3d"})
    {
        Animation3DInfo_Template info;
        info.m_path = Path(path);
        info.m_friendlyName = StringID("sway");
        tpl.m_Animation3DList.push_back(info);
    }
    tpl.postSerialize(&m_container);
    EXPECT_EQ(tpl.m_Animation3DList[0].m_resourceID, clip);
    Animation3DSet set;
    set.setTemplate(&tpl);
    EXPECT_FALSE(set.resolve());
    EXPECT_FALSE(set.isResolved());
    EXPECT_EQ(tpl.m_Animation3DList[0].m_stop, 1.0f) << "the first clip resolved before the second failed";
    tpl.m_Animation3DList.resize(1);
    set.setTemplate(&tpl);
    EXPECT_TRUE(set.resolve());
    EXPECT_TRUE(set.isResolved());
    EXPECT_EQ(tpl.m_Animation3DList[0].getFrequency(), 30.0f);
    EXPECT_EQ(tpl.m_Animation3DList[0].getAnimation3D()->m_Name, StringID("sway"));
}
