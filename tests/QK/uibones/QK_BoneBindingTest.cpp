// Actors that follow the bones of a 2D bone animation whose pose the test
// sets, and the menu scenes' named places read from cooked bytes.

#include "QK/gameplay/components/UI/QK_UIAnchor.h"
#include "QK/gameplay/components/UI/QK_UIBind2DActorOnBone.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorTestSupport.h"
#include "engine/actors/components/animLightComponent.h"
#include "engine/animation/AnimBoneDyn.h"
#include "engine/animation/AnimMeshScene.h"
#include "engine/events/Event.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "gameplay/Events/GameplayEvents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace
{

using namespace QAN;

// The alphas an actor is shown with.
class ShowListener : public IEventListener
{
public:
    // Other events are passed over, so the number of alphas is the number of times the actor was
    // shown.
    void onEvent(Event* event) override
    {
        if (const auto* show = DynamicCast<EventShow>(event))
            alphas.push_back(show->m_alpha);
    }
    String8 getListenerName() const override { return String8("shows"); }
    std::vector<f32> alphas;
};

// Poses are written straight into the animation's current bones, so the values a binder reads are
// known exactly. A test may build several owners, and m_anim refers to the newest.
class BoneBindingTest : public QANTest::ActorFixture
{
protected:
    void SetUp() override
    {
        ActorFixture::SetUp();
        m_world.m_bActive = 1;
        m_scene.m_world = &m_world;
    }
    void TearDown() override
    {
        // The scene's list is emptied before the actors it refers to are released.
        m_scene.m_PickableList.clear();
        m_loaded.clear();
        ActorFixture::TearDown();
    }
    Actor* actor(const char* name, std::vector<ActorComponent_Template*> components, const Vec3d& pos,
                 const Vec2d& scale = Vec2d(1.0f, 1.0f))
    {
        Actor* a = QANTest::addLoadedActor(m_loaded, m_scene, name, components, pos, scale);
        a->loadResources();
        a->updatePhysicalReady();
        // Loading fits a 2D actor to the screen's resolution; these stand
        // where the test says.
        a->setPos(pos);
        a->setScale(scale);
        return a;
    }
    // An owner whose animation shows `bones` (in animation units) and plays
    // when asked; its binder is returned.
    QK_UIBind2DActorOnBone& owner(const Vec3d& pos, const Vec2d& scale, const std::vector<AnimBoneDyn>& bones,
                                  bool plays)
    {
        Actor* a = actor("owner",
                         {new (MemoryId::mId_Serialization) AnimLightComponent_Template(),
                          new (MemoryId::mId_Serialization) QK_UIBind2DActorOnBone_Template()},
                         pos, scale);
        m_anim = a->GetComponent<AnimLightComponent>();
        // The pose is stored in the mesh scene, so one has to exist before the bones can be
        // written.
        if (!m_anim->getAnimMeshScene())
            m_anim->createAnimMeshScene();
        SafeArray<AnimBoneDyn>& pose = m_anim->getAnimMeshScene()->m_AnimInfo.getCurrentBones();
        pose.clear();
        for (const AnimBoneDyn& bone : bones)
            pose.push_back(bone);
        // A single default entry among the current sub-animations is enough for the animation to
        // count as playing; with none the binder leaves its actors alone.
        if (plays)
            m_anim->m_currentFrameSubAnims.push_back(AnimLightFrameInfo());
        auto* binder = a->GetComponent<QK_UIBind2DActorOnBone>();
        // Called by hand once the mesh scene and its pose are in place.
        binder->onResourceLoaded();
        return *binder;
    }
    static AnimBoneDyn bone(const Vec2d& pos, const Vec2d& xAxis = Vec2d(1.0f, 0.0f), f32 alpha = 1.0f)
    {
        AnimBoneDyn b;
        b.m_Pos = pos;
        b.m_XAxe = xAxis;
        // The same for all bones and different on the two axes: bound at scale 3 it gives 0.5 * 3
        // = 1.5 and 2 * 3 = 6, the sizes checked below.
        b.m_Scale = Vec2d(0.5f, 2.0f);
        b.m_Alpha = alpha;
        return b;
    }

    World m_world;
    Scene m_scene;
    QANTest::LoadedActors m_loaded;
    AnimLightComponent* m_anim = nullptr;
};

// The label's size is the bone's scale times the binding's. The owner's scale has no part in it:
// the owner scaled by (2, 0.5) leads to the same 1.5 and 6.
TEST_F(BoneBindingTest, BoundActorsTakeTheirBonesPlaceTurnSizeAndAlpha)
{
    const f32 pi = std::numbers::pi_v<f32>;
    // One animation unit is 64 wide and y is turned over. First case: x = 10 + 64 = 74, y = 20 -
    // 64 = -44, z = 5 + 1 = 6. In the second the owner's scale applies to the bone but not to the
    // offset: x = 1 * 64 * 2 + 1 = 129, y = -(0.5 * 64 * 0.5) + 2 = -14, z = 1 + 3 = 4. The third
    // angle adds up to a full turn, 2 pi, and is not wrapped back to 0.
    const struct
    {
        const char* what;
        Vec3d ownerPos;
        Vec2d ownerScale;
        bool flipped;
        AnimBoneDyn bone;
        Vec3d offset;
        Vec3d pos;
        f32 angle;
    } cases[] = {
            {"bone (1, 1) of an unscaled owner", Vec3d(10, 20, 5), Vec2d(1, 1), false, bone(Vec2d(1, 1)),
             Vec3d(0, 0, 0), Vec3d(74, -44, 6), -pi / 2},
            {"a scaled owner, an offset", Vec3d(0, 0, 0), Vec2d(2, 0.5f), false, bone(Vec2d(1, 0.5f)),
             Vec3d(1, 2, 3), Vec3d(129, -14, 4), -pi / 2},
            {"a bone pointing up, a flipped owner", Vec3d(0, 0, 0), Vec2d(1, 1), true,
             bone(Vec2d(0, 0), Vec2d(0, 1), 0.25f), Vec3d(0, 0, 0), Vec3d(0, 0, 1), pi / 2 + 3 * pi / 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The bone under test has index 1. Bone 0 lies at the origin with the default axis, so
        // following the wrong one would give another place or turn.
        QK_UIBind2DActorOnBone& binder = owner(c.ownerPos, c.ownerScale, {bone(Vec2d(0, 0)), c.bone}, true);
        binder.GetActor()->setIsFlipped(c.flipped ? 1 : 0);
        Actor* label = actor("label", {}, Vec3d(0, 0, 0));
        ShowListener shows;
        label->registerEvent(EventShow::GetClassCRCStatic(), &shows);
        binder.bindActor(ActorRef(label->getRef()), 1, 3.0f, c.offset);
        binder.Update(1.0f / 60.0f);
        EXPECT_NEAR(label->getPos().m_x, c.pos.m_x, 1e-4f);
        EXPECT_NEAR(label->getPos().m_y, c.pos.m_y, 1e-4f);
        EXPECT_NEAR(label->getPos().m_z, c.pos.m_z, 1e-4f);
        EXPECT_NEAR(label->getAngle(), c.angle, 1e-5f);
        EXPECT_FLOAT_EQ(label->getScale().m_x, 1.5f);
        EXPECT_FLOAT_EQ(label->getScale().m_y, 6.0f);
        // Fatal, because the next line reads the first alpha. Exactly one is expected: a single
        // Update shows the actor once.
        ASSERT_EQ(shows.alphas.size(), 1u);
        EXPECT_FLOAT_EQ(shows.alphas[0], c.bone.m_Alpha);
        // The listener is a local of this round while the label stays loaded until TearDown, so it
        // has to be taken off before it is destroyed.
        label->unregisterEvent(EventShow::GetClassCRCStatic(), &shows);
    }
}

// Of four bindings one is whole. The others name a bone of 0xFFFFFFFF, bone 2 of a two-bone pose,
// and an actor that is gone. A playing animation drops those three and moves `kept` to 0 + 1 * 64
// = 64; one that is not playing keeps all four and leaves `kept` at 7.
TEST_F(BoneBindingTest, BrokenBindingsGoOnlyWhileTheAnimationPlays)
{
    for (bool plays : {false, true})
    {
        SCOPED_TRACE(plays ? "playing" : "not playing");
        QK_UIBind2DActorOnBone& binder = owner(Vec3d(0, 0, 0), Vec2d(1, 1), {bone(Vec2d(0, 0)), bone(Vec2d(1, 1))},
                                               plays);
        Actor* kept = actor("kept", {}, Vec3d(7, 7, 7));
        Actor* gone = actor("gone", {}, Vec3d(0, 0, 0));
        // Taken while the actor still exists, since the binding is made from the reference alone.
        // Its bone 0 is valid, so only the missing actor breaks it.
        const ObjectRef goneRef = gone->getRef();
        binder.bindActor(ActorRef(kept->getRef()), 1, 1.0f, Vec3d(0, 0, 0));
        binder.bindActor(ActorRef(kept->getRef()), 0xFFFFFFFFu, 1.0f, Vec3d(0, 0, 0));
        binder.bindActor(ActorRef(kept->getRef()), 2, 1.0f, Vec3d(0, 0, 0));
        binder.bindActor(ActorRef(goneRef), 0, 1.0f, Vec3d(0, 0, 0));
        // Both lists drop their last entry, which is `gone` because it was added last. An actor
        // built after it would be removed in its place.
        m_scene.m_PickableList.pop_back();
        m_loaded.m_actors.pop_back();
        binder.Update(1.0f / 60.0f);
        EXPECT_EQ(binder.m_bindedActorList.size(), plays ? 1u : 4u);
        EXPECT_FLOAT_EQ(kept->getPos().m_x, plays ? 64.0f : 7.0f);
    }
}

// The accepted ids run from 0 to 46, the last place in the list; 47 is one past it and -1 one
// below.
TEST(QK_UIAnchor, CookedPlacesOutsideTheKnownOnesAreRefused)
{
    const struct
    {
        s32 id;
        bool ok;
    } cases[] = {{0, true}, {UI_ANCHOR_LOBBY_SEXTET_COACH_0, true}, {UI_ANCHOR_VIDEO_PREVIEW, true},
                 {47, false}, {-1, false}};
    // Cooked scenes store the bare number, so shifting these enumerators would make existing bytes
    // name other places.
    EXPECT_EQ(s32(UI_ANCHOR_LOBBY_SEXTET_COACH_0), 19);
    EXPECT_EQ(s32(UI_ANCHOR_KINECTLOBBY_PLAYER), 37);
    EXPECT_EQ(s32(UI_ANCHOR_VIDEO_PREVIEW), 46);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        QK_UIAnchor written;
        written.m_anchorID = c.id;
        ArchiveMemory out(false);
        CSerializerObjectBinary writer;
        writer.Init(&out, 0);
        written.Serialize(&writer, CSerializerObject::Flags_ArchiveCopy);
        const std::vector<u8> bytes(out.getData(), out.getData() + out.getSize());
        // Each id is read whole and with its last byte missing; the short read has to fail for a
        // valid id too.
        for (size_t size : {bytes.size(), bytes.size() - 1})
        {
            ArchiveMemory in(bytes.data(), u32(size));
            CSerializerObjectBinary reader;
            reader.Init(&in, 0);
            QK_UIAnchor read;
            read.Serialize(&reader, CSerializerObject::Flags_ArchiveCopy);
            const bool whole = size == bytes.size();
            EXPECT_EQ(!reader.hasError(), c.ok && whole);
            // A refused id and a short read both leave 0, never the value found in the bytes. For
            // id 0 the result looks the same either way, and only the reader's error tells the two
            // apart.
            EXPECT_EQ(read.m_anchorID, c.ok && whole ? c.id : 0);
        }
    }
}

} // namespace
