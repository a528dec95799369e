/*
 * These tests pin how the fixed and the 3D camera components feed the camera controller manager.
 * The fixture helpers build an actor from templates, fill in what resource loading would supply,
 * and then run the load callbacks by hand. From there scene events, triggers and destruction
 * change which controller is main, while `Update` and `frame()` carry positions from a component
 * through the manager to the engine camera. The last test needs no fixture: it writes components
 * and templates to cooked bytes, checks the sizes and reads them back.
 */
#include "CameraTestSupport.h"
#include "core/object/ClassCRC.h"
#include "engine/actors/components/Camera/BaseCameraComponent.h"
#include "engine/actors/components/Camera/Camera3dComponent.h"
#include "engine/actors/components/mesh3DComponent.h"
#include "engine/animation3D/Skeleton3D.h"
#include "engine/events/EngineEvents.h"

#include <gtest/gtest.h>

namespace
{

using namespace QAN;
using Matrix44 = SIMDSoftware::simd::Matrix44;
using SIMDSoftware::simd::Float4;

// Gives its actor a 3D mesh component.
class TestMeshTemplate : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(TestMeshTemplate, ActorComponent_Template, classCRC("TestMeshTemplate"))

public:
    IRTTIObject* CreateNewObject() const override { return new (MemoryId::mId_Serialization) TestMeshTemplate(); }
    ActorComponent* createComponent() const override { return new (MemoryId::mId_Serialization) Mesh3DComponent(); }
    u32 getComponentClassCRC() const override { return Mesh3DComponent::GetClassCRCStatic(); }
};

Matrix44 boneAt(const Vec3d& pos)
{
    Matrix44 m;
    m.setIdentity();
    m.setI(Float4{{{0.0f, 0.0f, -1.0f, 0.0f}}}); // looks down -z
    m.setJ(Float4{{{0.0f, 1.0f, 0.0f, 0.0f}}});
    m.setTranslation(pos);
    return m;
}

class CameraComponentsTest : public QANTest::CameraFixture
{
protected:
    // Adds an actor with one fixed camera. The remote flag is written before `onFinalizeLoad`,
    // because the load step has to see it: a remote camera ends up with no manager and no record.
    FixedCameraComponent* addFixed(const char* name, const Vec3d& pos, int startAsMain = 0, s32 remote = 0)
    {
        auto* t = new (MemoryId::mId_Serialization) FixedCameraComponent_Template();
        t->m_startAsMainCamera = startAsMain;
        Actor* actor = addActor(name, {t}, pos);
        auto* fixed = actor->GetComponent<FixedCameraComponent>();
        fixed->m_remote = remote;
        actor->onFinalizeLoad(0);
        return fixed;
    }
    // Adds an actor with a 3D camera, optionally behind a mesh. View mode, skeleton and gizmos are
    // in place before `onResourceReady` and `onFinalizeLoad`, so the bone lookup and the choice of
    // managers see their final values.
    Camera3dComponent* add3d(const char* name, bool withMesh, const char* bone = "cam", ViewMode mode = ViewMode_Both)
    {
        std::vector<ActorComponent_Template*> list;
        if (withMesh)
            list.push_back(new (MemoryId::mId_Serialization) TestMeshTemplate());
        auto* t = new (MemoryId::mId_Serialization) Camera3dComponent_Template();
        t->m_camBone = StringID(bone);
        list.push_back(t);
        Actor* actor = addActor(name, list);
        auto* cam = actor->GetComponent<Camera3dComponent>();
        cam->m_viewMode = mode;
        // An actor built without the mesh template gives null here, which is how the meshless case
        // skips the skeleton and gizmos.
        if (Mesh3DComponent* mesh = actor->GetComponent<Mesh3DComponent>())
        {
            // The mesh gets a pointer to the fixture's skeleton, so cameras added by one test
            // share it and a change to it would reach them together.
            mesh->m_anim.m_Skeleton = &m_skeleton;
            mesh->m_Gizmos.push_back(boneAt(Vec3d(0.0f, 0.0f, 0.0f)));
            mesh->m_Gizmos.push_back(boneAt(Vec3d(0.0f, 0.0f, 0.0f)));
            mesh->m_GizmoOk = 1;
        }
        cam->onResourceReady();
        actor->onFinalizeLoad(0);
        return cam;
    }
    void SetUp() override
    {
        CameraFixture::SetUp();
        // Bones 1 and 2 share a name on purpose, so a lookup that kept the last match would give
        // index 2 instead of the expected 1.
        m_skeleton.m_ListBones.resize(3);
        m_skeleton.m_ListBones[0].m_Name = StringID("root");
        m_skeleton.m_ListBones[1].m_Name = StringID("cam");
        m_skeleton.m_ListBones[2].m_Name = StringID("cam"); // the first one counts
    }
    // Steps one frame of a sixtieth of a second. The mask 3 is 1 | 2, so managers with id 1 and id
    // 2 both run.
    void frame() { CameraControllerManager::onEndUpdateProcess(3, 1.0f / 60.0f); }

    Skeleton3D m_skeleton;
};

TEST_F(CameraComponentsTest, ClassesAndTheirBases)
{
    EXPECT_EQ(FixedCameraComponent::GetClassCRCStatic(), StringID::StrToCRC("FixedCameraComponent"));
    EXPECT_TRUE(FixedCameraComponent::IsClassCRCStatic(BaseCameraComponent::GetClassCRCStatic()));
    EXPECT_TRUE(FixedCameraComponent::IsClassCRCStatic(ActorComponent::GetClassCRCStatic()));
    // The 3D camera is an actor component but not a base camera, so code that looks for
    // `BaseCameraComponent` by class CRC will not find it.
    EXPECT_FALSE(Camera3dComponent::IsClassCRCStatic(BaseCameraComponent::GetClassCRCStatic()));
    EXPECT_TRUE(FixedCameraComponent_Template::IsClassCRCStatic(BaseCameraComponent_Template::GetClassCRCStatic()));
    struct Case
    {
        ActorComponent_Template* t;
        u32 made;
    };
    FixedCameraComponent_Template fixed;
    BaseCameraComponent_Template base;
    Camera3dComponent_Template threeD;
    for (const Case& c : {Case{&fixed, FixedCameraComponent::GetClassCRCStatic()},
                          Case{&base, BaseCameraComponent::GetClassCRCStatic()},
                          Case{&threeD, Camera3dComponent::GetClassCRCStatic()}})
    {
        // The caller owns what `createComponent` returns, hence the `deleteCategory` at the end of
        // the loop body. The templates themselves live on the stack.
        ActorComponent* component = c.t->createComponent();
        ASSERT_NE(component, nullptr);
        EXPECT_EQ(component->GetObjectClassCRC(), c.made);
        EXPECT_EQ(c.t->getComponentClassCRC(), c.made);
        deleteCategory(component);
    }
}

// Walks one fixed camera through its life: data, scene activation, triggers and destruction. The
// steps build on each other, since the record survives at the end only because an earlier frame
// made it produce data.
TEST_F(CameraComponentsTest, FixedCameraSitsAtItsOffsetAndFollowsTriggers)
{
    FixedCameraComponent* fixed = addFixed("fixed", Vec3d(3.0f, 4.0f, 0.0f), 1);
    CameraData d;
    // Seeded with a direction so the check below can tell that the fixed camera leaves this field
    // as it found it.
    d.m_lookAtDir = Vec3d(1.0f, 0.0f, 0.0f);
    fixed->getCameraData(d);
    // No offset was set, so the component's default applies: the actor at (3, 4, 0) plus (0, 0,
    // 10) gives (3, 4, 10).
    EXPECT_EQ(d.m_pos, Vec3d(3.0f, 4.0f, 10.0f));
    EXPECT_EQ(d.m_depth, 10.0f);
    EXPECT_EQ(d.m_lookAtDir, Vec3d(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(fixed->getControllerActor(), fixed->GetActor());
    ASSERT_EQ(fixed->getCameraControllerManager(), m_manager);

    // Main at once when the scene activates.
    fixed->GetActor()->onSceneActive();
    EXPECT_TRUE(m_manager->isMainCameraController(fixed));
    EXPECT_EQ(m_manager->getRampUpCoeff(), 1.0f);
    frame();
    EXPECT_EQ(camera()->getPos(), Vec3d(3.0f, 4.0f, 10.0f));
    fixed->GetActor()->onSceneInactive();
    EXPECT_FALSE(m_manager->isMainCameraController(fixed));

    // A trigger's own flag decides, at the template's rate.
    EventTrigger trigger;
    // The repeated 1 matters: a toggle would drop the camera on the second trigger, while a flag
    // that is obeyed keeps it main until the 0.
    for (s32 activated : {1, 1, 0})
    {
        trigger.m_activated = activated;
        fixed->GetActor()->broadcastEvent(&trigger);
        EXPECT_EQ(m_manager->isMainCameraController(fixed), activated != 0);
    }
    trigger.m_activated = 1;
    fixed->GetActor()->broadcastEvent(&trigger);
    // `addFixed` leaves the template's ramp-up rate alone, so 0.03 is its default. Scene
    // activation above used 1 instead, which is a cut.
    EXPECT_NEAR(m_manager->getRampUpCoeff(), 0.03f, 1e-7f);

    fixed->GetActor()->onStartDestroy(0);
    EXPECT_EQ(m_manager->getControllerList().size(), 1u); // produced data: fades out
    EXPECT_EQ(m_manager->getControllerList()[0].m_controller, nullptr);
}

TEST_F(CameraComponentsTest, RemoteFixedCameraStaysInert)
{
    // Start-as-main and remote are both set, so the test shows that remote wins. Scene activation,
    // a trigger and a direct call are then tried in turn, and none may create a record.
    FixedCameraComponent* remote = addFixed("remote", Vec3d(0.0f, 0.0f, 0.0f), 1, 1);
    EXPECT_EQ(remote->getCameraControllerManager(), nullptr);
    remote->GetActor()->onSceneActive();
    EventTrigger trigger;
    trigger.m_activated = 1;
    remote->GetActor()->broadcastEvent(&trigger);
    remote->setAsMainCamera(1);
    EXPECT_EQ(m_manager->getControllerList().size(), 0u);
    EXPECT_EQ(m_manager->getMainCameraController(), nullptr);
}

TEST_F(CameraComponentsTest, TriggersToggleThe3dCameraAndDestroyHandsBack)
{
    FixedCameraComponent* fixed = addFixed("fixed", Vec3d(0.0f, 0.0f, 0.0f));
    // The fixed camera is made main first so the manager has an earlier main to fall back on when
    // the 3D camera steps down.
    fixed->setAsMainCamera(1);
    Camera3dComponent* cam = add3d("cam3d", true);
    EventTrigger trigger;
    trigger.m_activated = 0; // not read: each trigger toggles
    cam->GetActor()->broadcastEvent(&trigger);
    EXPECT_TRUE(m_manager->isMainCameraController(cam));
    EXPECT_EQ(m_manager->getRampUpCoeff(), 0.05f);
    // The second trigger takes the 3D camera out of the main order, and the manager restores the
    // fixed one by itself.
    cam->GetActor()->broadcastEvent(&trigger);
    EXPECT_TRUE(m_manager->isMainCameraController(fixed));

    cam->GetActor()->broadcastEvent(&trigger);
    ASSERT_TRUE(m_manager->isMainCameraController(cam));
    // Destroyed while main, so the component must hand the role back as well as remove its record.
    cam->GetActor()->onStartDestroy(0);
    EXPECT_TRUE(m_manager->isMainCameraController(fixed));
    EXPECT_EQ(m_manager->getControllerList().size(), 1u); // never blended: gone at once
}

TEST_F(CameraComponentsTest, BoneCarriesThe3dCameraAndAJumpCuts)
{
    Camera3dComponent* cam = add3d("cam3d", true);
    EXPECT_EQ(cam->m_boneIndex, 1u);
    Mesh3DComponent* mesh = cam->GetActor()->GetComponent<Mesh3DComponent>();
    cam->setAsMainCamera(1);
    // Moving the gizmo changes nothing until `Update` reads the bone, and the manager picks the
    // new pose up in the frame after that.
    mesh->m_Gizmos[1] = boneAt(Vec3d(0.0f, 2.0f, 5.0f));
    cam->Update(0.0f);
    frame();
    CameraData d;
    cam->getCameraData(d);
    EXPECT_EQ(d.m_pos, Vec3d(0.0f, 2.0f, 5.0f));
    EXPECT_EQ(d.m_lookAtDir, Vec3d(0.0f, 0.0f, -1.0f));
    // Nothing in this test sets the fog delta, so 13 is the component's default, written over
    // whatever the caller's data held.
    EXPECT_EQ(d.m_deltaFogZ, 13.0f);
    EXPECT_EQ(d.m_focale, CameraData().m_focale); // passes through
    const Vec3d before = m_manager->getCameraData().m_pos;

    // Exactly 10 units: blended as usual, the manager's camera stays put.
    mesh->m_Gizmos[1] = boneAt(Vec3d(10.0f, 2.0f, 5.0f));
    // The bone went from x = 0 to x = 10. The limit is exclusive, so a move of exactly 10 does not
    // count as a jump.
    cam->Update(0.0f);
    EXPECT_EQ(m_manager->getCameraData().m_pos, before);
    // Further: placed at once.
    mesh->m_Gizmos[1] = boneAt(Vec3d(20.5f, 2.0f, 5.0f));
    // From x = 10 to x = 20.5 is 10.5 units, past the limit. No frame runs before the checks, so
    // `Update` itself has to place both the manager's data and the engine camera.
    cam->Update(0.0f);
    EXPECT_EQ(m_manager->getCameraData().m_pos, Vec3d(20.5f, 2.0f, 5.0f));
    EXPECT_EQ(camera()->getPos(), Vec3d(20.5f, 2.0f, 5.0f));
}

TEST_F(CameraComponentsTest, WithoutMeshOrBoneThe3dCameraKeepsItsDefaultCamera)
{
    // The second camera has a mesh, but no bone is called "tail", so a failed lookup must end in
    // the same default as a missing mesh.
    for (Camera3dComponent* cam : {add3d("meshless", false), add3d("boneless", true, "tail")})
    {
        cam->Update(0.0f);
        CameraData d;
        // A position that is not the default, so the check proves the camera overwrites it rather
        // than passing it through.
        d.m_pos = Vec3d(9.0f, 9.0f, 9.0f);
        cam->getCameraData(d);
        EXPECT_EQ(d.m_pos, Vec3d(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(d.m_lookAtDir, Vec3d(0.0f, 0.0f, -1.0f));
        EXPECT_EQ(d.m_upDir, Vec3d(0.0f, 1.0f, 0.0f));
    }
}

TEST_F(CameraComponentsTest, ViewModeChoosesTheManagers)
{
    // The second manager has to exist before the cameras load, because they register during
    // `add3d`.
    auto* remote = CameraControllerManager::create<QANTest::TestCameraManager>(2);
    struct Case
    {
        ViewMode mode;
        u32 onMain;
        u32 onRemote;
    };
    u32 main = 0;
    u32 rem = 0;
    for (const Case& c : {Case{ViewMode_Main, 1, 0}, Case{ViewMode_Remote, 0, 1}, Case{ViewMode_Both, 1, 1}})
    {
        add3d("cam3d", false, "cam", c.mode);
        // Cameras from earlier rows stay registered, so the expected counts are running totals: 1
        // and 0, then 1 and 1, then 2 and 2.
        main += c.onMain;
        rem += c.onRemote;
        EXPECT_EQ(m_manager->getControllerList().size(), main) << c.mode;
        EXPECT_EQ(remote->getControllerList().size(), rem) << c.mode;
    }
}

TEST(CameraComponentsCooked, OffsetOnlyInWholeObjectData)
{
    FixedCameraComponent fixed;
    fixed.m_remote = 1;
    fixed.m_offset = Vec3d(1.0f, 2.0f, 30.0f);
    struct Case
    {
        u32 flags;
        size_t size;
    };
    // After the stream's version word.
    for (const Case& c : {Case{0x0, 8}, Case{0x4, 8}, Case{0x1, 20}, Case{0x2, 20}, Case{0x40, 20}, Case{0x80, 20}})
    {
        ArchiveMemory archive;
        CSerializerObjectBinary writer;
        writer.Init(&archive, 0);
        fixed.Serialize(&writer, c.flags);
        EXPECT_EQ(archive.getSize(), c.size) << c.flags;
    }
    const std::vector<u8> bytes = QANTest::writeCooked(fixed);
    FixedCameraComponent read;
    ASSERT_TRUE(QANTest::readCooked(read, bytes));
    EXPECT_EQ(read.m_remote, 1);
    EXPECT_EQ(read.m_offset, fixed.m_offset);

    Camera3dComponent cam;
    cam.m_viewMode = ViewMode_Remote;
    cam.m_fadeInSmooth = 0.25f;
    cam.m_deltaFogZ = 4.0f;
    const std::vector<u8> camBytes = QANTest::writeCooked(cam);
    // The version word takes 4 bytes. The other 16 are four 4-byte fields: view mode, fade in,
    // fade out and fog delta. A new serialized field changes this size and breaks existing cooked
    // data.
    ASSERT_EQ(camBytes.size(), 4u + 16u);
    Camera3dComponent camRead;
    ASSERT_TRUE(QANTest::readCooked(camRead, camBytes));
    EXPECT_EQ(camRead.m_viewMode, ViewMode_Remote);
    EXPECT_EQ(camRead.m_fadeInSmooth, 0.25f);
    // The fade-out was left at its default, so reading 0.05 beside a fade-in of 0.25 shows that
    // the two are stored separately and in the right order.
    EXPECT_EQ(camRead.m_fadeOutSmooth, 0.05f);
    EXPECT_EQ(camRead.m_deltaFogZ, 4.0f);

    FixedCameraComponent_Template t;
    t.m_startAsMainCamera = 1;
    t.m_rampUpCoeff = 0.5f;
    const std::vector<u8> tBytes = QANTest::writeCooked(t);
    // Four bytes of version, then the start flag and the ramp-up rate at four bytes each.
    ASSERT_EQ(tBytes.size(), 4u + 8u);
    FixedCameraComponent_Template tRead;
    ASSERT_TRUE(QANTest::readCooked(tRead, tBytes));
    EXPECT_EQ(tRead.m_startAsMainCamera, 1);
    EXPECT_EQ(tRead.m_rampUpCoeff, 0.5f);
    Camera3dComponent_Template bone;
    bone.m_camBone = StringID("cam");
    Camera3dComponent_Template boneRead;
    ASSERT_TRUE(QANTest::readCooked(boneRead, QANTest::writeCooked(bone)));
    EXPECT_EQ(boneRead.m_camBone, StringID("cam"));
}

} // namespace
