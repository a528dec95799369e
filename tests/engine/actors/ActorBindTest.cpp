// Actors bound to parents: making and dropping binds, children following
// their parent every frame, the bound accessors, destruction cascades, and
// a bind read from cooked data.

#include "engine/actors/ActorTestSupport.h"

#include "engine/actors/Actor.h"
#include "engine/actors/components/animLightComponent.h"
#include "engine/actors/components/graphiccomponent.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "gameplay/Events/GameplayEvents.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace QAN;
using namespace QANTest;

namespace
{

// Checks how actors follow one another through binds, by building small parent and child pairs,
// changing one side and comparing the other with numbers worked out by hand. One helper gives an
// actor a known current and initial transform, another makes a runtime bind, and the parent's
// update then moves its children. Two small components support this: one records the alpha a child
// is sent, the other supplies a single bone. Order matters, because a bind takes its offsets from
// the transforms held when it is made.
constexpr f32 kTolerance = 2e-4f;

// Compares component by component, so a failure names the axis. The tolerance is absolute, and the
// largest coordinates here are about 20, where neighbouring f32 values lie about 0.000002 apart;
// 0.0002 leaves room for roughly a hundred rounding steps but not for a wrong offset.
void expectVec3(const Vec3d& v, const Vec3d& e)
{
    EXPECT_NEAR(v.m_x, e.m_x, kTolerance);
    EXPECT_NEAR(v.m_y, e.m_y, kTolerance);
    EXPECT_NEAR(v.m_z, e.m_z, kTolerance);
}

// The initial transform is copied from the current one, so the copy must follow the three setters;
// made earlier, it would keep the previous values and initial offsets would be measured from
// there. The box is rebuilt from the new 2D position, so nothing of an earlier box reaches the
// checks.
void place(Actor& a, const Vec3d& pos, f32 angle, const Vec2d& scale)
{
    a.setPos(pos);
    a.setAngle(angle);
    a.setScale(scale);
    a.storeCurrentTransformationToInitial();
    a.setAABB(AABB(a.get2DPos()));
}

// Looks at x and y only; depth plays no part. Equal edges count as held, so a box that just
// reaches the inner one passes.
bool boxHolds(const AABB3d& box, const AABB3d& inner)
{
    return box.m_Min.m_x <= inner.m_Min.m_x && box.m_Min.m_y <= inner.m_Min.m_y && box.m_Max.m_x >= inner.m_Max.m_x &&
           box.m_Max.m_y >= inner.m_Max.m_y;
}

// Hears the show events a bound child is sent.
class AlphaListener : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(AlphaListener, ActorComponent)

public:
    void onEvent(Event* event) override
    {
        if (const auto* show = DynamicCast<EventShow>(event))
            m_alpha = show->m_alpha;
    }
    // Starts at -1, which no case here uses as a real alpha, so finding -1 later means that no
    // show event arrived.
    f32 m_alpha = -1.f;
};

// An animation with one evaluated bone, "hand".
class OneBoneAnimation : public AnimLightComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(OneBoneAnimation, AnimLightComponent)

public:
    OneBoneAnimation() { m_currentFrameSubAnims.push_back(AnimLightFrameInfo()); }
    bool isLoaded() const override { return true; }
    // An unknown name gives -1. Passed on to getBone as a u32 that becomes 4294967295, which
    // yields null rather than the bone.
    s32 getBoneIndex(const StringID& name) const override { return name == StringID("hand") ? 0 : -1; }
    AnimBoneDyn* getBone(u32 index) const override { return index == 0 ? &m_bone : nullptr; }
    // Mutable because getBone is const yet hands out a writable pointer. The test also writes to
    // it directly to pose the bone.
    mutable AnimBoneDyn m_bone;
};

class ActorBindTest : public ActorFixture
{
protected:
    // Binds child to parent at run time with the given options.
    static void bind(Actor& child, Actor& parent, int temporary = 0, int removeWithParent = 0,
                     Bind::PropInherit inherit = Bind::PropInherit_Combine, int useParentFlip = 0)
    {
        // The flip argument comes before the inherit mode here but last in the helper, and the
        // flags are plain ints, so swapping two of them still compiles. Bind::Root with an invalid
        // id ties the child to the parent itself and not to a bone.
        child.createParentBind(temporary, &parent, Bind::Root, StringID::InvalidId, useParentFlip, inherit,
                               removeWithParent, 1);
    }
};

} // namespace

TEST_F(ActorBindTest, CreateParentBindKeepsTheWorldTransform)
{
    ActorPtr parent = newActor("parent");
    ActorPtr child = newActor("child");
    place(*parent, Vec3d(10.f, 5.f, 1.f), 0.5f, Vec2d(2.f, 2.f));
    place(*child, Vec3d(3.f, 1.f, 0.f), 0.f, Vec2d(1.f, 1.f));
    // From here the child's current transform differs from the initial one stored by place, so the
    // checks can tell which of the two the bind preserves and measures its offsets from.
    child->setPos(Vec3d(12.f, 7.f, 2.f));
    child->setAngle(0.8f);
    child->setScale(Vec2d(1.f, 3.f));

    // A null parent must leave the child unbound instead of creating a bind that points nowhere.
    child->createParentBind(0, nullptr, Bind::Root, 0, 0, Bind::PropInherit_Combine, 0, 1);
    EXPECT_EQ(child->getParentBind(), nullptr);

    bind(*child, *parent);
    ASSERT_NE(child->getParentBind(), nullptr);
    EXPECT_EQ(child->getParent().getActor(), parent.get());
    ASSERT_EQ(parent->getChildrenBindHandler().getChildren().size(), 1u);
    expectVec3(child->getPos(), Vec3d(12.f, 7.f, 2.f));
    EXPECT_NEAR(child->getAngle(), 0.8f, kTolerance);
    EXPECT_NEAR(child->getScale().m_x, 1.f, kTolerance);
    EXPECT_NEAR(child->getScale().m_y, 3.f, kTolerance);
    // The current transform became the initial one.
    expectVec3(child->getWorldInitialPos(), child->getPos());
    EXPECT_NEAR(child->getWorldInitialRot(), 0.8f, kTolerance);
    EXPECT_EQ(child->getParentBindInitial(), child->getParentBind());
    // The offsets are in the parent's frame: (2, 2) turned back by 0.5, halved.
    const Vec3d offset = child->getBoundLocalPos();
    // With 0.5 radians x is 0.5 * (1.755 + 0.959) = 1.357 and y is 0.5 * (1.755 - 0.959) = 0.398.
    // The depth offset is the plain difference 2 - 1 = 1; the parent's scale of 2 does not touch
    // it.
    EXPECT_NEAR(offset.m_x, 0.5f * (2.f * std::cos(0.5f) + 2.f * std::sin(0.5f)), kTolerance);
    EXPECT_NEAR(offset.m_y, 0.5f * (-2.f * std::sin(0.5f) + 2.f * std::cos(0.5f)), kTolerance);
    EXPECT_NEAR(offset.m_z, 1.f, kTolerance);
}

TEST_F(ActorBindTest, ChildrenFollowTheParentEachFrame)
{
    ActorPtr parent = newActor("parent");
    parent->onCreate();
    auto* graphic = new (MemoryId::mId_Serialization) GraphicComponent();
    graphic->m_alpha = 0.25f;
    parent->AddComponent(graphic, 0);
    place(*parent, Vec3d(0.f, 0.f, 0.f), 0.f, Vec2d(1.f, 1.f));

    struct Case
    {
        const char* name;
        Bind::PropInherit inherit;
        int useParentFlip;
        int useParentAlpha;
        int disabled;
        Vec3d pos;
        Vec2d scale;
        int flipped;
        f32 alpha;
    };
    // Parent moved to (10, 0, 0), scale 2, flipped; child offset (1, 1, 0).
    const Case cases[] = {
        {"combine", Bind::PropInherit_Combine, 0, 0, 0, Vec3d(12.f, 2.f, 0.f), Vec2d(2.f, 2.f), 0, -1.f},
        {"use child", Bind::PropInherit_UseChild, 0, 0, 0, Vec3d(12.f, 2.f, 0.f), Vec2d(1.f, 1.f), 0, -1.f},
        {"use parent, flip", Bind::PropInherit_UseParent, 1, 0, 0, Vec3d(8.f, 2.f, 0.f), Vec2d(2.f, 2.f), 1, -1.f},
        {"alpha", Bind::PropInherit_UseChild, 0, 1, 0, Vec3d(12.f, 2.f, 0.f), Vec2d(1.f, 1.f), 0, 0.25f},
        {"runtime disabled", Bind::PropInherit_Combine, 0, 1, 1, Vec3d(1.f, 1.f, 0.f), Vec2d(1.f, 1.f), 0, -1.f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The parent is shared by all cases and the previous one left it moved, scaled and
        // flipped, so it is put back before the new child takes its offset. For the same reason
        // the child is unbound at the end of each pass.
        place(*parent, Vec3d(0.f, 0.f, 0.f), 0.f, Vec2d(1.f, 1.f));
        parent->setIsFlipped(0);
        ActorPtr child = newActor("child");
        child->onCreate();
        auto* listener = new (MemoryId::mId_Serialization) AlphaListener();
        child->AddComponent(listener, 0);
        child->registerEvent(EventShow::GetClassCRCStatic(), listener);
        place(*child, Vec3d(1.f, 1.f, 0.f), 0.f, Vec2d(1.f, 1.f));
        bind(*child, *parent, 0, 0, c.inherit, c.useParentFlip);
        child->getParentBind()->m_useParentAlpha = c.useParentAlpha;
        child->getParentBind()->m_runtimeDisabled = c.disabled;
        // Forgets anything heard while the bind was made, so the check below sees just what the
        // frame update sends.
        listener->m_alpha = -1.f;

        // The child itself is not touched after this point; what changes in it comes from the
        // parent's update.
        parent->setPos(Vec3d(10.f, 0.f, 0.f));
        parent->setScale(Vec2d(2.f, 2.f));
        parent->setIsFlipped(1);
        parent->update(0.016f);

        // For "combine" x is 10 + 2 * 1 = 12 and the scale 1 * 2 = 2. "use child" still scales the
        // offset but leaves the child's own scale at 1. With the parent's flip the offset is
        // mirrored: 10 - 2 * 1 = 8. The disabled bind stays at (1, 1, 0), and no alpha comes
        // through although m_useParentAlpha is set.
        expectVec3(child->getPos(), c.pos);
        EXPECT_NEAR(child->getScale().m_x, c.scale.m_x, kTolerance);
        EXPECT_NEAR(child->getScale().m_y, c.scale.m_y, kTolerance);
        EXPECT_EQ(child->getIsFlipped(), c.flipped);
        EXPECT_EQ(listener->m_alpha, c.alpha);
        // The parent's box holds the children it moved.
        EXPECT_EQ(boxHolds(parent->getAABB3d(), child->getAABB3d()), !c.disabled);
        child->unbindFromParent();
        EXPECT_TRUE(parent->getChildrenBindHandler().getChildren().empty());
    }
}

TEST_F(ActorBindTest, BoneBindFollowsTheBoneAndMarksTheAnimation)
{
    ActorPtr parent = newActor("parent");
    auto* anim = new (MemoryId::mId_Serialization) OneBoneAnimation();
    anim->m_bone.m_Pos = Vec2d(0.f, 3.f);
    // The bone's x axis points along y, a quarter turn, while the parent itself is not turned.
    // This lets the checks tell the bone's angle from the parent's.
    anim->m_bone.m_XAxe = Vec2d(0.f, 1.f);
    anim->m_bone.m_Alpha = 0.5f;
    parent->AddComponent(anim, 0);
    place(*parent, Vec3d(10.f, 0.f, 1.f), 0.f, Vec2d(1.f, 1.f));

    // A bone bind without a bone name leaves the animation alone.
    ActorPtr loose = newActor("loose");
    loose->createParentBind(0, parent.get(), Bind::BoneName, StringID::InvalidId, 0, Bind::PropInherit_UseChild, 0, 1);
    EXPECT_EQ(loose->getParentBind(), nullptr) << "no bone: the local offset cannot be computed";
    EXPECT_EQ(anim->m_forceSynchro, 0u);

    ActorPtr child = newActor("child");
    place(*child, Vec3d(9.f, 3.f, 2.f), 0.f, Vec2d(1.f, 1.f));
    child->createParentBind(0, parent.get(), Bind::BoneName, StringID("hand").getId(), 0, Bind::PropInherit_UseChild,
                            0, 1);
    ASSERT_NE(child->getParentBind(), nullptr);
    // The failed bind above left m_forceSynchro at 0, so the 1 found here comes from this bind.
    EXPECT_EQ(anim->m_forceSynchro, 1u);
    EXPECT_EQ(anim->m_disableVisiblePrediction, 1u);
    // For a bone bind the alpha is the bone's m_Alpha; the parent was given no graphic component
    // here.
    EXPECT_EQ(getParentAlpha(child->getParentBind()), 0.5f);
    // The offset is taken about the parent's position turned by the bone's
    // angle, (-1, 3, 1) turned back a quarter: (3, 1, 1); it is placed from
    // the bone point (10, 3, 2) turned by the bone's angle: (-1, 3).
    expectVec3(child->getBoundLocalPos(), Vec3d(3.f, 1.f, 1.f));
    expectVec3(child->getPos(), Vec3d(9.f, 6.f, 3.f));

    // The bone moves up by 2: the child follows.
    anim->m_bone.m_Pos = Vec2d(0.f, 5.f);
    parent->update(0.016f);
    // The parent has not moved, only the bone: (10, 5) plus the turned offset (-1, 3) gives (9,
    // 8).
    expectVec3(child->getPos(), Vec3d(9.f, 8.f, 3.f));
}

TEST_F(ActorBindTest, BoundAccessors)
{
    ActorPtr parent = newActor("parent");
    ActorPtr child = newActor("child");
    place(*parent, Vec3d(10.f, 0.f, 0.f), 0.f, Vec2d(2.f, 2.f));
    place(*child, Vec3d(12.f, 2.f, 0.f), 0.f, Vec2d(4.f, 4.f));
    // Unbound: the pickable's own values.
    EXPECT_EQ(child->getBoundScale(), Vec2d(4.f, 4.f));
    expectVec3(child->getBoundLocalPos(), Vec3d(12.f, 2.f, 0.f));

    bind(*child, *parent, 0, 0, Bind::PropInherit_UseParent);
    // Inheriting the parent's scale, the bound scale is the actor's own.
    EXPECT_EQ(child->getBoundScale(), child->getScale());
    child->unbindFromParent();

    // Placed afresh so the second bind starts from a known position and scale, whatever the first
    // one left behind.
    place(*child, Vec3d(12.f, 2.f, 0.f), 0.f, Vec2d(4.f, 4.f));
    bind(*child, *parent);
    // The scale is 4 / 2 = 2, and the offset is (12 - 10) / 2 = 1 and 2 / 2 = 1.
    EXPECT_EQ(child->getBoundScale(), Vec2d(2.f, 2.f)) << "combined: relative to the parent";
    expectVec3(child->getBoundLocalPos(), Vec3d(1.f, 1.f, 0.f));
    // Local to world: 10 + 2 * 2 = 14. The world setter below goes the other way: (16 - 10) / 2 =
    // 3 and 2 / 2 = 1.
    child->setBoundLocalPos(Vec3d(2.f, 0.f, 0.f));
    expectVec3(child->getPos(), Vec3d(14.f, 0.f, 0.f));
    child->setBoundWorldPos(Vec3d(16.f, 2.f, 0.f));
    expectVec3(child->getBoundLocalPos(), Vec3d(3.f, 1.f, 0.f));
    expectVec3(child->getPos(), Vec3d(16.f, 2.f, 0.f));
    // The initial offsets through the parent's initial frame.
    expectVec3(child->getBoundWorldInitialPos(0), Vec3d(12.f, 2.f, 0.f));
    // The two setters above changed the current offset but not the initial one, which still gave
    // (12, 2). The new initial place is stored relative to the parent as (14 - 10, 4 - 0) / 2 =
    // (2, 2).
    child->setBoundWorldInitialPos(Vec3d(14.f, 4.f, 0.f), 0);
    expectVec3(child->getBoundLocalInitialPos(), Vec3d(2.f, 2.f, 0.f));

    // Parent transform as the child sees it.
    Vec3d pos;
    // Starts at 1 so that the 0 expected below proves the call wrote it.
    f32 angle = 1.f;
    int flipped = 0;
    Vec2d scale;
    child->getParentWorldTransform(pos, angle, flipped, scale);
    expectVec3(pos, Vec3d(10.f, 0.f, 0.f));
    EXPECT_EQ(angle, 0.f);
}

TEST_F(ActorBindTest, DroppingBinds)
{
    ActorPtr parent = newActor("parent");
    ActorPtr kept = newActor("Kept");
    ActorPtr temporary = newActor("temporary");
    bind(*kept, *parent);
    bind(*temporary, *parent, 1);
    ASSERT_EQ(parent->getChildrenBindHandler().getChildren().size(), 2u);
    EXPECT_EQ(parent->getChildrenBindHandler().getChildByUserFriendly("Kept"), kept.get());
    // The lookup is case sensitive.
    EXPECT_EQ(parent->getChildrenBindHandler().getChildByUserFriendly("kept"), nullptr);

    // With 1 only binds made as temporary are dropped; with 0, further down, the remaining ones go
    // too.
    parent->clearChildBinds(1);
    ASSERT_EQ(parent->getChildrenBindHandler().getChildren().size(), 1u);
    EXPECT_EQ(parent->getChildrenBindHandler().getChildren()[0], kept->getRef());
    // The child still has its Bind object after the drop, so it can be read here; what is cut is
    // the link to the parent.
    EXPECT_FALSE(temporary->getParentBind()->m_runtimeParent.isValid());
    parent->clearChildBinds(0);
    EXPECT_TRUE(parent->getChildrenBindHandler().getChildren().empty());
    EXPECT_EQ(kept->getParent().getActor(), nullptr);

    // A new current bind replaces (and frees) the initial one.
    ActorPtr other = newActor("other");
    bind(*kept, *parent);
    ASSERT_NE(kept->getParentBindInitial(), nullptr);
    Bind* runtime = new (MemoryId::mId_Gameplay) Bind();
    runtime->m_parent.m_objRef = other->getRef();
    // The parent reference has to be set before this call, which also enters the actor in the new
    // parent's child list and takes it out of the old one. The 0 makes this the current bind
    // without making it the initial one.
    kept->setParentBind(runtime, 0);
    EXPECT_EQ(kept->getParentBindInitial(), nullptr);
    EXPECT_EQ(kept->getParent().getActor(), other.get());
    EXPECT_TRUE(parent->getChildrenBindHandler().getChildren().empty());

    // A stale child is skipped and dropped.
    ActorPtr gone = newActor("gone");
    bind(*gone, *other);
    // The actor kept is still bound to other, so the update and the clear below have to cope with
    // a live child and a stale one together.
    gone.reset();
    other->update(0.016f);
    other->clearChildBinds(0);
    EXPECT_TRUE(other->getChildrenBindHandler().getChildren().empty());
}

TEST_F(ActorBindTest, DestructionCascadesAndHotReloadKeepsChildren)
{
    Scene scene;
    ActorPtr parent = newActor("parent");
    ActorPtr doomed = newActor("doomed");
    ActorPtr spared = newActor("spared");
    ActorPtr disabled = newActor("disabled");
    // Each actor needs the scene, because its pending list shows at the end which of them were
    // really queued for removal.
    for (Actor* a : {parent.get(), doomed.get(), spared.get(), disabled.get()})
        a->setScene(&scene);
    bind(*doomed, *parent, 0, 1);
    bind(*spared, *parent, 0, 0);
    bind(*disabled, *parent, 0, 1);
    // Bound with removeWithParent like doomed, but a bind disabled at run time does not pass the
    // destruction on.
    disabled->getParentBind()->m_runtimeDisabled = 1;

    parent->requestDestruction();
    EXPECT_TRUE(parent->isDestructionRequested());
    EXPECT_TRUE(doomed->isDestructionRequested());
    EXPECT_FALSE(spared->isDestructionRequested());
    EXPECT_FALSE(disabled->isDestructionRequested());
    EXPECT_TRUE(parent->getChildrenBindHandler().getChildren().empty());
    // The two are parent and doomed; the other children lose their bind but are not queued.
    EXPECT_EQ(scene.m_Pending_UnregisterActor.size(), 2u);

    // A hot reload keeps the children bound; a full destroy lets them go.
    ActorPtr holder = newActor("holder");
    ActorPtr child = newActor("child");
    bind(*child, *holder);
    holder->onLoaded(HotReloadType_None);
    // The argument 1 stands for the hot reload and 0 for the full destroy. onLoaded is called
    // again in between so that both start from a loaded actor.
    holder->onDestroy(1);
    EXPECT_EQ(holder->getChildrenBindHandler().getChildren().size(), 1u);
    holder->onLoaded(HotReloadType_None);
    holder->onDestroy(0);
    EXPECT_TRUE(holder->getChildrenBindHandler().getChildren().empty());
}

TEST_F(ActorBindTest, SelfBoundActorIsUnboundWhenItBecomesActive)
{
    ActorPtr actor = newActor("loop");
    actor->onCreate();
    Bind* self = new (MemoryId::mId_Gameplay) Bind();
    self->m_parent.m_objRef = actor->getRef();
    // Storing the bind already enters the actor in its own child list, so activation has to undo
    // both halves: the list entry and the bind.
    actor->setParentBind(self, 1);
    ASSERT_EQ(actor->getChildrenBindHandler().getChildren().size(), 1u);
    actor->onSceneActive();
    EXPECT_TRUE(actor->getChildrenBindHandler().getChildren().empty());
    EXPECT_EQ(actor->getParentBind(), nullptr);
    actor->onSceneInactive();
}

TEST_F(ActorBindTest, CookedBindIsMadeAtLoadWithinTheScene)
{
    Scene scene;
    ActorPtr parent = newActor("lamp");
    parent->setScene(&scene);
    // The cooked bind names its parent as text, so the parent must be in the list of the scene the
    // child is loaded into.
    scene.m_PickableList.push_back(parent.get());
    place(*parent, Vec3d(10.f, 0.f, 0.f), 0.f, Vec2d(1.f, 1.f));

    std::vector<u8> data;
    {
        // The source actor ends with this block and only its bytes leave it, so the child below
        // depends on nothing but the cooked data.
        ActorPtr source = newActor("moth");
        auto* cooked = new (MemoryId::mId_Gameplay) Bind();
        cooked->m_parent.fromString(String8("lamp"));
        cooked->m_initialPositionOffset = Vec3d(1.f, 2.f, 0.f);
        cooked->m_scalePropInherit = Bind::PropInherit_UseChild;
        source->setParentBind(cooked, 1);
        ASSERT_EQ(source->getParent().getActor(), nullptr) << "no scene: the name finds nothing";
        data = writeCooked(*source);
    }
    // Declared before the child, so it is destroyed after the actor that uses it.
    Actor_Template t;
    ActorPtr child = newActor("");
    ASSERT_TRUE(readCooked(*child, data));
    ASSERT_NE(child->getParentBindInitial(), nullptr);
    // Reading created the bind, but the parent is found by name in the scene, so the scene has to
    // be set before onLoaded.
    child->setScene(&scene);
    child->setOverrideTemplate(&t, 0);
    child->onLoaded(HotReloadType_None);
    EXPECT_EQ(child->getParent().getActor(), parent.get());
    EXPECT_EQ(child->getParentBind(), child->getParentBindInitial());
    // The child was never placed by hand: (10, 0) plus the cooked offset (1, 2) gives (11, 2).
    expectVec3(child->getPos(), Vec3d(11.f, 2.f, 0.f));
    // A bound actor's initial place is its bind's initial offset.
    expectVec3(child->getBoundWorldInitialPos(0), Vec3d(11.f, 2.f, 0.f));
    child->onDestroy(0);
}

TEST_F(ActorBindTest, UnboundInitialValuesThroughTheOwningFrame)
{
    // Flip, unequal scales, a quarter turn and an offset are all set, so leaving out a step or
    // changing their order gives a different result.
    World world;
    world.m_pos = Vec3d(10.f, 20.f, 5.f);
    world.m_angle = MTH_PIBY2;
    world.m_isFlipped = 1;
    world.m_scale = Vec2d(2.f, 3.f);
    Scene scene;
    scene.m_world = &world;

    struct Case
    {
        const char* name;
        Scene* scene;
        int is2D;
        Vec3d pos;
        f32 angle;
    };
    // Initial (1, 2, 0.5) at 0.3: mirrored (-1, 2), scaled (-2, 6), turned
    // (-6, -2), moved (4, 18); depth 0.5 + 5; angle -0.3 + a quarter.
    const Case cases[] = {
        {"no scene", nullptr, 0, Vec3d(1.f, 2.f, 0.5f), 0.3f},
        {"world frame", &scene, 0, Vec3d(4.f, 18.f, 5.5f), MTH_PIBY2 - 0.3f},
        {"2D: no world frame for the position", &scene, 1, Vec3d(1.f, 2.f, 0.5f), MTH_PIBY2 - 0.3f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ActorPtr actor = newActor("a");
        actor->setScene(c.scene);
        // A 2D actor skips the world frame for its position but not for its angle, which is why
        // the last case mixes untouched coordinates with a turned angle.
        actor->setIs2D(c.is2D);
        actor->setLocalInitialPos(Vec3d(1.f, 2.f, 0.5f));
        actor->setLocalInitialRot(0.3f);
        expectVec3(actor->getBoundWorldInitialPos(1), c.pos);
        EXPECT_NEAR(actor->getBoundWorldInitialAngle(1), c.angle, kTolerance);
    }

    // Bound in a flipped, scaled world: the initial transform comes from the
    // bind, the flip and scale from the world.
    ActorPtr parent = newActor("parent");
    ActorPtr child = newActor("child");
    parent->setScene(&scene);
    child->setScene(&scene);
    place(*parent, Vec3d(0.f, 0.f, 0.f), 0.f, Vec2d(1.f, 1.f));
    place(*child, Vec3d(3.f, 0.f, 0.f), 0.f, Vec2d(1.f, 1.f));
    bind(*child, *parent, 0, 0, Bind::PropInherit_UseChild);
    child->setLocalInitialScale(Vec2d(0.5f, 0.5f));
    child->setLocalInitialFlip(0);
    Vec3d pos;
    f32 angle = 0.f;
    int flipped = 0;
    Vec2d scale;
    // The child's own flip of 0 in the flipped world gives 1, and its scale of 0.5 gives 0.5 * 2 =
    // 1 and 0.5 * 3 = 1.5.
    child->computeInitialWorldTransformFromSerializedData(pos, angle, flipped, scale);
    expectVec3(pos, child->getBoundWorldInitialPos(0));
    EXPECT_EQ(flipped, 1);
    EXPECT_NEAR(scale.m_x, 1.f, kTolerance);
    EXPECT_NEAR(scale.m_y, 1.5f, kTolerance);
    child->unbindFromParent();
}
